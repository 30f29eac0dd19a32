// Hostile or damaged input: every failure is an automerge::Error with a description, never a
// crash, a hang or an allocation sized by an untrusted count.

#include "automerge/codec/chunk.h"
#include "automerge/codec/columns.h"
#include "automerge/codec/leb128.h"
#include "automerge/document.h"
#include "automerge/format/change_codec.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace automerge::test {
namespace {

using namespace codec;

// Folds success into the same string as the error text, so one comparison covers both and a file
// that loads by mistake shows up as "<loaded>". Exceptions other than automerge::Error pass
// through and fail the calling test.
std::string loadError(const Bytes& file) {
    try {
        Document::load(file);
    } catch (const Error& e) {
        return e.what();
    }
    return "<loaded>";
}

// A document chunk body from raw pieces: actors, heads, then (spec, data) op columns and
// change columns.
Bytes documentBody(const std::vector<ActorId>& actors,
                   const std::vector<std::pair<std::uint32_t, Bytes>>& opColumns,
                   const std::vector<std::pair<std::uint32_t, Bytes>>& changeColumns = {}) {
    // Nothing is sorted or checked here, so callers can pass columns or actors that break the
    // format's rules.
    Bytes body;
    writeUleb(body, actors.size());
    for (const auto& a : actors)
        writeLengthPrefixed(body, a.bytes());
    writeUleb(body, 0); // heads
    // Lists spec and byte length for both column sets first, change columns before op columns. The
    // data follows in a second pass that must keep this same order, because a reader finds each
    // column only by adding up the lengths.
    for (const auto* columns : {&changeColumns, &opColumns}) {
        writeUleb(body, columns->size());
        for (const auto& [spec, data] : *columns) {
            writeUleb(body, spec);
            writeUleb(body, data.size());
        }
    }
    for (const auto* columns : {&changeColumns, &opColumns})
        for (const auto& [spec, data] : *columns)
            append(body, data);
    return body;
}

// A literal run of the given values.
Bytes literals(std::vector<std::function<void(Bytes&)>> values) {
    Bytes out;
    // A negative count marks a literal run: two values give -2, the single byte 0x7e, followed by
    // both values.
    writeSleb(out, -static_cast<std::int64_t>(values.size()));
    for (const auto& value : values)
        value(out);
    return out;
}

// Writes the value once after its count, so a few bytes can claim 2^62 rows. A count of -1 makes
// it a literal run of one value, the valid way to write a single row; a count of 1 is refused.
Bytes repeat(std::int64_t count, std::function<void(Bytes&)> value) {
    Bytes out;
    writeSleb(out, count);
    value(out);
    return out;
}

Bytes bytesFrom(std::initializer_list<int> v) {
    Bytes out;
    for (int b : v)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

const ActorId kActor = ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");

// A change chunk built with the engine's own encoder.
Bytes changeChunk(std::uint64_t seq, std::vector<ChangeHash> deps, std::vector<detail::ChangeOp> ops,
                  std::vector<ActorId> actors = {kActor}) {
    // The start counter is fixed at 1, so a change with one operation holds counter 1 only. The
    // tests below spoil one argument at a time and leave the rest valid.
    detail::ChangeData change;
    change.ownActors = std::move(actors);
    change.seq = seq;
    change.startOp = 1;
    change.deps = std::move(deps);
    change.ops = std::move(ops);
    return writeChunk(ChunkType::Change, format::encodeChangeBody(change));
}

// Leaves the other fields at their defaults, so an operation built here has no predecessors unless
// the caller adds them.
detail::ChangeOp mapOp(std::uint8_t action, std::string_view key) {
    detail::ChangeOp op;
    op.isMapKey = true;
    op.mapKey = key;
    op.action = action;
    return op;
}

TEST(Malformed, CraftedDocumentsFailWithTheirReason) {
    // These return writers that run later, inside repeat() or literals(), so they capture by
    // value. The string writer keeps only a view, so its text must outlive the call, as string
    // literals do.
    const auto u = [](std::uint64_t v) { return [v](Bytes& b) { writeUleb(b, v); }; };
    const auto s = [](std::int64_t v) { return [v](Bytes& b) { writeSleb(b, v); }; };
    const auto str = [](std::string_view v) { return [v](Bytes& b) { writeLengthPrefixed(b, asBytes(v)); }; };
    constexpr std::int64_t kHuge = std::int64_t{1} << 62;

    // The body ends right after claiming 2^40 actors, so the loader has to run out of data without
    // first reserving room for them.
    Bytes absurdActorCount;
    writeUleb(absurdActorCount, std::uint64_t{1} << 40);
    // Three zero counts (actors, heads, change columns) lead up to the op column count, which is
    // the absurd one.
    Bytes absurdColumnCount = bytesFrom({0x00, 0x00, 0x00});
    writeUleb(absurdColumnCount, std::uint64_t{1} << 40);
    // One op column with spec 0x42 (66) claims 0x7f (127) bytes of data, but a single byte
    // follows.
    Bytes columnPastEnd = bytesFrom({0x00, 0x00, 0x00, 0x01, 0x42, 0x7f, 0x01});
    // Every column repeats one valid row 2^62 times: set "a" = null by ever newer ops.
    Bytes endlessRows = documentBody({kActor}, {
                                                   {21, repeat(kHuge, str("a"))},
                                                   {33, repeat(kHuge, u(0))},
                                                   {35, repeat(kHuge, s(1))},
                                                   {66, repeat(kHuge, u(1))},
                                                   {86, repeat(kHuge, u(0))},
                                               });
    // There is only one row, but column 128 gives it 2^60 successors, and columns 129 and 131 have
    // runs long enough to supply them. A limit on the rows alone would not stop this.
    Bytes endlessSuccessors = documentBody({kActor}, {
                                                         {21, repeat(-1, str("a"))},
                                                         {33, repeat(-1, u(0))},
                                                         {35, repeat(-1, s(1))},
                                                         {66, repeat(-1, u(1))},
                                                         {86, repeat(-1, u(0))},
                                                         {128, repeat(-1, u(std::uint64_t{1} << 60))},
                                                         {129, repeat(kHuge, u(0))},
                                                         {131, repeat(kHuge, s(1))},
                                                     });
    // Both columns are fine by themselves; only 66 before 35 breaks the ascending order.
    Bytes outOfOrder = documentBody({}, {{66, repeat(-1, u(1))}, {35, repeat(-1, s(1))}});
    // 0x7f1 is 2033, the number in the expected message. It comes after 66, so the order check
    // does not fire first.
    Bytes unknownColumn = documentBody({}, {{66, repeat(-1, u(1))}, {0x7f1, Bytes{0}}});
    // The table has one actor, so 0 is the only valid index and the 5 in column 33 points past it.
    Bytes badActorNumber = documentBody({kActor}, {{21, repeat(-1, str("a"))},
                                                   {33, repeat(-1, u(5))},
                                                   {35, repeat(-1, s(1))},
                                                   {66, repeat(-1, u(1))},
                                                   {86, repeat(-1, u(0))}});
    // Same row as above with a valid actor index, but there are no change columns, so no change
    // can own the operation.
    Bytes opWithoutChange = documentBody({kActor}, {{21, repeat(-1, str("a"))},
                                                    {33, repeat(-1, u(0))},
                                                    {35, repeat(-1, s(1))},
                                                    {66, repeat(-1, u(1))},
                                                    {86, repeat(-1, u(0))}});
    // The op of actor aa at counter 3 lies below the only change of aa, which follows a change
    // of bb up to counter 5 and so holds counters 6 on.
    Bytes opBelowItsChange = documentBody({kActor, ActorId::fromHex("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")},
                                          {{21, repeat(-1, str("a"))},
                                           {33, repeat(-1, u(0))},
                                           {35, repeat(-1, s(3))},
                                           {66, repeat(-1, u(1))},
                                           {86, repeat(-1, u(0))}},
                                          {{1, literals({u(1), u(0)})},
                                           {3, literals({s(1), s(0)})},
                                           {19, literals({s(5), s(1)})},
                                           {64, literals({u(0), u(1)})},
                                           {67, repeat(-1, s(0))}});
    // Has no columns, so only the order of the two actors can be refused.
    Bytes unsortedActors = documentBody({ActorId::fromHex("bb"), ActorId::fromHex("aa")}, {});
    // Two rows in every column but one.
    Bytes shortColumn = documentBody({kActor}, {{21, repeat(2, str("a"))},
                                                {33, repeat(2, u(0))},
                                                {35, repeat(2, s(1))},
                                                {66, repeat(2, u(1))},
                                                {86, repeat(-1, u(0))}});
    // A lone value written as a repeat run of one, which the reference refuses.
    Bytes repeatOfOne = documentBody({kActor}, {{21, repeat(1, str("a"))}});
    // With no actors, heads or columns the body is complete as it stands, so the two zero bytes
    // added next are surplus.
    Bytes leftover = documentBody({}, {});
    leftover.insert(leftover.end(), {0x00, 0x00});

    // Each body is meant to reach exactly one check, and the messages are compared in full. If the
    // loader's checks change order, a body may fail earlier with another text and no longer cover
    // its own case.
    const std::pair<Bytes, const char*> cases[] = {
        {absurdActorCount, "not enough data"},
        {absurdColumnCount, "column count exceeds the chunk"},
        {columnPastEnd, "not enough data"},
        {endlessRows, "document claims more rows than its size allows"},
        {endlessSuccessors, "document claims more rows than its size allows"},
        {outOfOrder, "columns out of order"},
        {unknownColumn, "unsupported column 2033"},
        {badActorNumber, "invalid actor number in a document"},
        {opWithoutChange, "operations that belong to no change"},
        {opBelowItsChange, "operations that belong to no change"},
        {unsortedActors, "actor table not sorted"},
        {shortColumn, "operation columns have different lengths"},
        {repeatOfOne, "repeat run with count < 2"},
        {leftover, "data left over after the document"},
    };
    // writeChunk() wraps the damaged body with a matching checksum; otherwise every case would
    // stop at "bad checksum" before its body was looked at.
    for (const auto& [body, error] : cases)
        EXPECT_EQ(loadError(writeChunk(ChunkType::Document, body)), error);
}

TEST(Malformed, CraftedChangesFailWithTheirReason) {
    Bytes first = changeChunk(1, {}, {mapOp(1, "a")});
    ChangeHash firstHash;
    firstHash.bytes = chunkHash(ChunkType::Change, splitChunks(first)[0].body());

    // The dependency is a hash of 64 ones, which no change in this one-chunk file has.
    Bytes missingDep = changeChunk(1, {ChangeHash::fromHex(std::string(64, '1'))}, {mapOp(1, "a")});
    // The actor's first change claims sequence number 2, hence "expected sequence number 1, found
    // 2".
    Bytes seqGap = changeChunk(2, {}, {mapOp(1, "a")});
    // Action 3 is a delete, which is only valid with predecessors, and mapOp() sets none.
    Bytes deleteWithoutPred = changeChunk(1, {}, {mapOp(3, "a")});
    Bytes unusedActor;
    {
        // Lists another actor that no operation uses: the reference would never write it,
        // and our rebuilt change would hash differently.
        Bytes body;
        writeUleb(body, 0);
        writeLengthPrefixed(body, kActor.bytes());
        // After the empty dependency list and the author come sequence number 1, start counter 1,
        // time 0, message length 0 and one other actor. Values this small take the same single
        // byte in signed and unsigned LEB128, so one loop can write them all.
        for (int v : {1, 1, 0, 0, 1})
            writeUleb(body, static_cast<std::uint64_t>(v));
        writeLengthPrefixed(body, ActorId::fromHex("bb").bytes());
        writeUleb(body, 0);
        unusedActor = writeChunk(ChunkType::Change, body);
    }
    detail::ChangeOp onMissingObject = mapOp(1, "a");
    // The change holds only the operation at counter 1, so nothing in the file creates an object
    // with counter 7.
    onMissingObject.obj = {7, 0};
    Bytes missingObject = changeChunk(1, {}, {onMissingObject});

    Bytes compressed = first;
    // Byte 8 is the chunk type, after four magic bytes and four checksum bytes.
    compressed[8] = 2; // compressed change type, body is not DEFLATE data
    Bytes endless;
    {
        // One op column repeating the action 2^62 times.
        Bytes body;
        writeUleb(body, 0);
        writeLengthPrefixed(body, kActor.bytes());
        writeUleb(body, 1);
        writeUleb(body, 1);
        writeSleb(body, 0);
        writeUleb(body, 0);
        writeUleb(body, 0);
        // All three columns claim the same 2^62 rows, so they agree in length and only the limit
        // on the operation count can refuse the change.
        Bytes action = repeat(std::int64_t{1} << 62, [](Bytes& b) { writeUleb(b, 1); });
        Bytes key = repeat(std::int64_t{1} << 62, [](Bytes& b) { writeLengthPrefixed(b, asBytes("a")); });
        Bytes predCount = repeat(std::int64_t{1} << 62, [](Bytes& b) { writeUleb(b, 0); });
        writeUleb(body, 3);
        // Same layout as a document's columns: every spec and length first, then the data in the
        // same order.
        for (auto [spec, data] : {std::pair{21, &key}, std::pair{66, &action}, std::pair{112, &predCount}}) {
            writeUleb(body, static_cast<std::uint64_t>(spec));
            writeUleb(body, data->size());
        }
        append(body, key);
        append(body, action);
        append(body, predCount);
        endless = writeChunk(ChunkType::Change, body);
    }

    // Unlike the document table above, these are whole files that already have their chunk header,
    // so they go to loadError() unwrapped.
    const std::pair<Bytes, const char*> cases[] = {
        {missingDep, "change depends on a change that is not in the file"},
        {seqGap, "changes out of order: expected sequence number 1, found 2"},
        {deleteWithoutPred, "delete operation without predecessors"},
        {unusedActor, "change chunk is not in canonical form"},
        {missingObject, "operation on an object that does not exist"},
        {compressed, "corrupt deflate stream"},
        {endless, "change claims more operations than its size allows"},
    };
    for (const auto& [file, error] : cases)
        EXPECT_EQ(loadError(file), error);

    // A change that arrives twice is applied once.
    Bytes twice = first;
    append(twice, first);
    EXPECT_EQ(Document::load(twice).changes().size(), 1u);
}

TEST(Malformed, EveryTruncationFails) {
    Bytes tags = readFixture("tags.automerge");
    // Starts at 1 because an empty file has an error of its own, "the file is empty".
    for (std::size_t n = 1; n < tags.size(); ++n)
        EXPECT_EQ(loadError(Bytes(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(n))),
                  "not enough data")
            << n;
}

// Damage inside a chunk whose checksum still matches: the loader must notice or load a
// document that saves and loads again.
TEST(Malformed, DamagedBodiesWithValidChecksumsFailCleanly) {
    for (const char* name :
         {"tags.automerge", "all-kinds.automerge", "three-actors.automerge", "changes-only.automerge"}) {
        Bytes file = readFixture(name);
        auto chunks = splitChunks(file);
        std::size_t offset = 0;
        for (const Chunk& chunk : chunks) {
            Bytes body(chunk.view.begin(), chunk.view.end());
            // The chunk views point into file, so the distance to the body minus the chunk's start
            // is the header size. It is worked out for each chunk because the length field in the
            // header is LEB128 and varies in size. The file buffer must stay unchanged while the
            // views are in use.
            std::size_t headerSize = static_cast<std::size_t>(chunk.view.data() - file.data()) - offset;
            for (std::size_t i = 0; i < body.size(); ++i) {
                // Flips the lowest bit, the top bit (which marks continuation in LEB128) and all
                // eight bits, for every byte of every body.
                for (std::uint8_t mask : {0x01, 0x80, 0xff}) {
                    Bytes damaged = body;
                    damaged[i] ^= mask;
                    // The rebuilt file is the untouched chunks before this one, the damaged chunk,
                    // then the untouched chunks after it.
                    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset));
                    ChunkType type = static_cast<ChunkType>(file[offset + 8]);
                    // A compressed change keeps its old header and gets the damaged compressed
                    // bytes as they are; the length field still fits because damage never changes
                    // the size. Other types go through writeChunk(), which gives them a fresh
                    // checksum.
                    if (type == ChunkType::CompressedChange) {
                        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
                                   file.begin() + static_cast<std::ptrdiff_t>(offset + headerSize));
                        append(out, damaged);
                    } else {
                        append(out, writeChunk(type, damaged));
                    }
                    out.insert(out.end(),
                               file.begin() + static_cast<std::ptrdiff_t>(offset + headerSize + body.size()),
                               file.end());
                    // Two outcomes pass: an automerge::Error, or a document that comes back from a
                    // save with the same heads. Any other exception leaves the test and fails it.
                    try {
                        Document doc = Document::load(out);
                        Document again = Document::load(doc.save());
                        EXPECT_EQ(again.heads(), doc.heads()) << name << " byte " << i;
                    } catch (const Error&) {
                    }
                }
            }
            // Chunks follow each other without gaps, so this is the start of the next header.
            offset += headerSize + body.size();
        }
    }
}

// The hashes of a large document are worked out on several threads; a change to its op data
// (under a valid checksum) must still be caught, and so must heads that name no change.
TEST(Malformed, LargeDocumentWhoseChangesDoNotLeadToItsHeadsIsRefused) {
    Document doc(ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    // Each round makes one change with two operations, 9000 changes and 18000 operations in all.
    // Adding 100000 gives every value six digits, so each text is unique and of equal length.
    for (int i = 0; i < 9000; ++i) {
        ObjId record = doc.putObject(ROOT, "r" + std::to_string(i), ObjType::Map);
        doc.put(record, "comment", ScalarValue::str("value-" + std::to_string(100000 + i)));
        doc.commit(i);
    }
    // Saved without compression so that the text searched for below appears as plain bytes in the
    // body.
    const Bytes saved = doc.saveNoCompress();
    const Bytes body(splitChunks(saved).front().view.begin(), splitChunks(saved).front().view.end());
    // Proves that the body loads when wrapped again unchanged, so the failures below come from the
    // edits alone.
    ASSERT_EQ(loadError(writeChunk(ChunkType::Document, body)), "<loaded>");

    Bytes edited = body;
    const std::string value = "value-104321";
    // Only round 4321 wrote this text (100000 + 4321), so the first match is the only one.
    auto at = std::search(edited.begin(), edited.end(), value.begin(), value.end());
    ASSERT_NE(at, edited.end());
    // Index 5 is the hyphen, so the text becomes "valuef104321" and the column lengths stay right.
    at[5] = 'f'; // same length: only the change that wrote it no longer has its hash
    EXPECT_EQ(loadError(writeChunk(ChunkType::Document, edited)), "mismatching heads");

    // The one head follows the actor table (count, then one length-prefixed actor) and the head count.
    Bytes wrongHead = body;
    // Byte 0 is the actor count, byte 1 the actor's length, bytes 2 to 17 the actor and byte 18
    // the head count, so byte 19 is the first of the head's hash. This holds only while the
    // document has one actor of 16 bytes.
    wrongHead[1 + 1 + 16 + 1] ^= 0x01;
    EXPECT_EQ(loadError(writeChunk(ChunkType::Document, wrongHead)), "mismatching heads");
}

} // namespace
} // namespace automerge::test
