#pragma once

#include "automerge/error.h"
#include "automerge/types.h"
#include "automerge/value.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace automerge {

// Metadata of one change, as stored in the document.
struct ChangeInfo {
    ChangeHash hash;
    ActorId actor;
    std::uint64_t seq = 0;
    std::uint64_t startOp = 0;
    std::int64_t time = 0; // seconds since 1970
    std::optional<std::string> message;
    std::vector<ChangeHash> deps; // ascending
    std::uint64_t numOps = 0;
};

// What a full load established about a file of one document chunk: the SHA-256 of that chunk
// and, in stored order, each change's hash and first operation counter. The same bytes always
// give the same changes, so a later load of a chunk with this SHA-256 may take the hashes from here
// instead of rebuilding and hashing every change; any other chunk is verified in full.
struct VerifiedChanges {
    std::array<std::uint8_t, 32> chunkHash{};
    std::vector<ChangeHash> hashes;
    std::vector<std::uint64_t> startOps;

    friend bool operator==(const VerifiedChanges&, const VerifiedChanges&) = default;
};

// An automerge document: a tree of maps, lists and text objects with its full change history.
//
// Edits made through the mutating calls are applied immediately (reads see them) and collected
// into one pending change that commit() records. A document is used by one thread at a time.
// Every failure throws automerge::Error.
class Document {
public:
    Document();                       // fresh random actor
    explicit Document(ActorId actor); // the given actor
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    // Loads one or more concatenated chunks (document, change, compressed change). Checksums,
    // change hashes and heads are verified. The loaded document gets a fresh random actor.
    // Empty input fails with "the file is empty".
    static Document load(std::span<const std::uint8_t> bytes);
    static Document load(std::span<const std::uint8_t> bytes, ActorId actor);
    // The same, but a file of one document chunk whose SHA-256 is `known`'s takes the change
    // hashes from it; the heads are still checked against them. Every other file is verified in
    // full. `established`, when given, receives what this load established for a file of one
    // document chunk (nothing for any other file).
    static Document load(std::span<const std::uint8_t> bytes, const VerifiedChanges* known,
                         std::optional<VerifiedChanges>* established);

    // What loading `saved` would establish, where `saved` is what save() or saveNoCompress()
    // returned with nothing committed since; nothing when it is not one document chunk.
    std::optional<VerifiedChanges> verifiedChanges(std::span<const std::uint8_t> saved) const;

    // The whole document as one document chunk; columns of 256 bytes or more are
    // raw-DEFLATE-compressed. Pending (uncommitted) edits are not included. The document keeps
    // its large columns and their compressor's snapshots from one save for the next (about ten
    // times the file's size for a large document), so that the next save compresses only what
    // changed, from shortly before each column's first changed byte; the bytes written are the
    // same either way.
    std::vector<std::uint8_t> save() const;
    // The same without compressing any column.
    std::vector<std::uint8_t> saveNoCompress() const;

    // Records the pending edits as one change. Returns its hash, or nothing when there were no
    // pending edits (then nothing changes).
    std::optional<ChangeHash> commit(std::int64_t timeSeconds, std::optional<std::string> message = {});
    bool hasPendingChanges() const;
    // Makes room for about `operations` more pending edits at once: a large change otherwise grows
    // its list of edits step by step, copying it each time.
    void reserveEdits(std::size_t operations);

    // Applies every change of `other` this document lacks, in causal order. Idempotent.
    // Fails if this document has pending edits.
    void merge(const Document& other);

    const ActorId& actor() const;
    void setActor(ActorId actor); // only while there are no pending edits

    std::vector<ChangeHash> heads() const;   // ascending
    std::size_t changeCount() const;         // committed changes, pending edits not counted
    std::vector<ChangeInfo> changes() const; // in the order they were added
    // Every change as a change chunk (type 1), in the order they were added.
    std::vector<std::vector<std::uint8_t>> changeChunks() const;

    // The kind of an object; Error if it does not exist.
    ObjType objectType(const ObjId& obj) const;

    // ---- maps (and tables)
    // The winner among concurrent values (highest OpId), or nothing.
    std::optional<Value> get(const ObjId& map, std::string_view key) const;
    // All concurrent values, ascending OpId (the winner last).
    std::vector<Value> getAll(const ObjId& map, std::string_view key) const;
    // Keys holding a value, ascending by UTF-8 bytes.
    std::vector<std::string> keys(const ObjId& map) const;
    std::vector<std::pair<std::string, Value>> entries(const ObjId& map) const;
    void put(const ObjId& map, std::string_view key, const ScalarValue& value);
    ObjId putObject(const ObjId& map, std::string_view key, ObjType type);
    // Deleting a key that holds nothing is a no-op and records no operation.
    void remove(const ObjId& map, std::string_view key);
    // Adds `by` to the counter at the key.
    void increment(const ObjId& map, std::string_view key, std::int64_t by);

    // ---- lists and text (indexes count visible elements)
    // Maps: number of keys; lists: number of elements; text: number of elements (Unicode
    // scalar values when written through spliceText).
    std::size_t length(const ObjId& obj) const;
    std::optional<Value> get(const ObjId& list, std::size_t index) const;
    std::vector<Value> getAll(const ObjId& list, std::size_t index) const;
    std::vector<Value> items(const ObjId& list) const;
    void insert(const ObjId& list, std::size_t index, const ScalarValue& value);
    ObjId insertObject(const ObjId& list, std::size_t index, ObjType type);
    void put(const ObjId& list, std::size_t index, const ScalarValue& value);
    ObjId putObject(const ObjId& list, std::size_t index, ObjType type);
    void remove(const ObjId& list, std::size_t index);
    void increment(const ObjId& list, std::size_t index, std::int64_t by);

    // The concatenated text of a text object; an element that is not a string (a block marker)
    // reads as U+FFFC, so the string has one character per element.
    std::string text(const ObjId& textObj) const;
    // Deletes `deleteCount` elements at `index` and inserts one element per Unicode scalar value.
    void spliceText(const ObjId& textObj, std::size_t index, std::size_t deleteCount, std::string_view text);

    struct Impl;

private:
    explicit Document(std::unique_ptr<Impl> impl);
    static Document load(std::span<const std::uint8_t> bytes, const VerifiedChanges* known,
                         std::optional<VerifiedChanges>* established, ActorId actor);
    std::unique_ptr<Impl> impl_;
};

} // namespace automerge
