#pragma once

// Document chunks (type 0): parsing into rows, and writing an op set with its history.

#include "automerge/codec/columns.h"
#include "automerge/codec/resumable_deflate.h"
#include "automerge/codec/value_column.h"
#include "automerge/opset/history.h"
#include "automerge/opset/op_set.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace automerge::format {

// The parsed frame of a document chunk. Column data points into the chunk (or into inflated
// copies owned here), so the chunk bytes must outlive it.
struct DocumentChunk {
    std::vector<ActorId> actors; // ascending, unique
    std::vector<ChangeHash> heads;
    codec::Columns changeColumns;
    codec::Columns opColumns;
    // Upper bound on rows and list entries the columns may claim (see kMaxEntriesPerByte).
    std::uint64_t entryBudget = 0;
};

DocumentChunk parseDocumentChunk(codec::ByteView body);

// Row counts as the action / actor columns give them, capped by the entry budget (for sizing).
std::uint64_t estimateOpRows(const DocumentChunk& chunk);
std::uint64_t estimateChangeRows(const DocumentChunk& chunk);
// Make operations in the action column (each creates an object), capped the same way.
std::uint64_t estimateObjects(const DocumentChunk& chunk);
// Inserts (sequence elements) and successor entries, capped the same way.
std::uint64_t estimateInserts(const DocumentChunk& chunk);
std::uint64_t estimateSuccessors(const DocumentChunk& chunk);

struct ChangeRow {
    std::uint32_t actor = 0; // index into DocumentChunk::actors
    std::uint64_t seq = 0;
    std::uint64_t maxOp = 0;
    std::int64_t time = 0;
    std::optional<std::string_view> message;
    std::vector<std::uint64_t> deps; // row numbers
    codec::ByteView extra;
};

struct OpRow {
    detail::Id obj; // actor numbers index DocumentChunk::actors; counter 0 = root
    bool isMapKey = false;
    std::string_view key;
    detail::Id elem; // counter 0 = HEAD
    detail::Id id;
    bool insert = false;
    std::uint8_t action = 0;
    codec::RawValue value;
    std::vector<detail::Id> succ;
    bool expand = false;
    std::optional<std::string_view> markName;
};

// Row-by-row readers; next() returns false after the last row and throws Error on bad data.
class ChangeRowReader {
public:
    explicit ChangeRowReader(const DocumentChunk& chunk);
    bool next(ChangeRow& row);

private:
    struct State;
    std::shared_ptr<State> s_;
};

class OpRowReader {
public:
    explicit OpRowReader(const DocumentChunk& chunk);
    bool next(OpRow& row);

private:
    struct State;
    std::shared_ptr<State> s_;
};

// What one document keeps from a save for the next: a compressor per large column (see
// codec::ResumableDeflate), so an unchanged column is not compressed again and a changed one
// only from near its first change. A save that finds it in use by another save of the same
// document compresses afresh.
class SaveCache {
public:
    SaveCache();
    SaveCache(const SaveCache&) = delete;
    SaveCache& operator=(const SaveCache&) = delete;
    ~SaveCache();

private:
    friend codec::Bytes encodeDocumentChunk(const detail::OpSet&, const detail::History&,
                                            detail::PendingRange, std::size_t, SaveCache*);
    std::mutex mutex_;
    std::vector<codec::ResumableDeflate> changeColumns_; // by position in the change column list
    std::vector<codec::ResumableDeflate> opColumns_;     // by position in the op column list
};

// The whole document chunk (magic, checksum, type, length, body) of the committed state: the
// changes, the operations not in `pending`, the heads. Columns of `compressThreshold` bytes or
// more are raw-DEFLATEd (0 = none); `cache`, when given, is used and updated for that.
codec::Bytes encodeDocumentChunk(const detail::OpSet& ops, const detail::History& history,
                                 detail::PendingRange pending, std::size_t compressThreshold,
                                 SaveCache* cache = nullptr);

} // namespace automerge::format
