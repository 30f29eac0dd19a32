/*
 * Turns a change into the bytes of its chunk body and back, and computes the hash that identifies
 * it. The encoder writes dependencies, author, counters and message first, then one column per
 * operation field, then any extra bytes. The parser reads the same sequence, rebuilds the
 * operations row by row from the columns, and finally encodes its result again to compare it with
 * the input. Encoder and parser therefore have to change together: a difference between them makes
 * the parser refuse what the encoder wrote. Encoding reuses per-thread buffers, so each thread
 * works on its own.
 */
#include "automerge/format/change_codec.h"

#include "automerge/codec/boolean.h"
#include "automerge/codec/chunk.h"
#include "automerge/codec/columns.h"
#include "automerge/codec/delta.h"
#include "automerge/codec/rle.h"
#include "automerge/codec/value_column.h"

#include <algorithm>

namespace automerge::format {

using namespace codec;
using detail::ChangeData;
using detail::ChangeOp;
using detail::Id;

namespace {

// Operation ids have no column: they count up from the change's start op. A column added here also
// needs a place in the encoder, whose array has room for exactly these fourteen, and in the parser
// with its check for leftover entries.
constexpr ColumnSpec kChangeOpColumns[] = {
    opcol::kObjActor,  opcol::kObjCounter,  opcol::kKeyActor,  opcol::kKeyCounter, opcol::kKeyString,
    opcol::kInsert,    opcol::kAction,      opcol::kValueMeta, opcol::kValueRaw,   opcol::kPredCount,
    opcol::kPredActor, opcol::kPredCounter, opcol::kExpand,    opcol::kMarkName,
};

// The most operations one change chunk may claim per byte of its body; far above what real
// changes need, it stops a few bytes of repeat runs from standing for billions of operations.
constexpr std::uint64_t kMaxOpsPerByte = 16;

} // namespace

Bytes encodeChangeBody(const ChangeData& change) {
    Bytes out;
    // Only an estimate to save reallocations; the exact part is 32 bytes per dependency hash.
    out.reserve(64 + 33 * change.deps.size() + 16 * change.ops.size());
    writeUleb(out, change.deps.size());
    for (const ChangeHash& d : change.deps)
        out.insert(out.end(), d.bytes.begin(), d.bytes.end());
    encodeChangeBodyAfterDeps(change, out);
    return out;
}

// Hashes the same bytes as a chunk around encodeChangeBody() would give, but without joining the
// two parts. The dependency count and hashes must be written here just as they are there.
Sha256 changeHash(std::span<const ChangeHash> deps, ByteView afterDeps) {
    // Chunk type and length, then the dependencies; reused from change to change.
    thread_local Bytes head;
    head.clear();
    // The length covers the whole body, not just `afterDeps`. With 2 dependencies and 300 bytes
    // after them, depBytes is 1 + 64 = 65 and the length written is 365.
    std::size_t depBytes = ulebSize(deps.size()) + 32 * deps.size();
    head.push_back(static_cast<std::uint8_t>(ChunkType::Change));
    writeUleb(head, depBytes + afterDeps.size());
    writeUleb(head, deps.size());
    for (const ChangeHash& d : deps)
        head.insert(head.end(), d.bytes.begin(), d.bytes.end());
    return sha256(head, afterDeps, {});
}

// Works in three passes: collect the actors the operations refer to, fill the columns, then write
// the directory and the data. Actor numbers inside the change are its own: 0 is the author, 1 and
// up are the sorted others.
void encodeChangeBodyAfterDeps(const ChangeData& change, Bytes& out) {
    const auto& actors = change.actors();
    // Other actors: everyone referenced besides the author, sorted by bytes.
    std::vector<std::uint32_t> others;
    auto note = [&](std::uint32_t a) {
        if (a != change.author && std::find(others.begin(), others.end(), a) == others.end())
            others.push_back(a);
    };
    // Counter 0 means that the id names no operation, so its actor is not collected. Noting it
    // would put an unused actor in the table and change the hash.
    for (const ChangeOp& op : change.ops) {
        if (op.obj.counter != 0)
            note(op.obj.actor);
        if (!op.isMapKey && op.elem.counter != 0)
            note(op.elem.actor);
        for (std::uint32_t i = 0; i < op.predCount; ++i)
            note(change.preds[op.predBegin + i].actor);
    }
    // Sorting by bytes makes the table independent of the caller's actor numbering and of the
    // order of the operations, so equal changes get equal bytes.
    std::sort(others.begin(), others.end(), [&](auto a, auto b) { return actors[a] < actors[b]; });
    // If the author is 5 and the sorted others are 9 and 2, then 5 becomes 0, 9 becomes 1 and 2
    // becomes 2. An actor must have been noted above, or it would get a number past the end of the
    // table.
    auto local = [&](std::uint32_t a) -> std::uint64_t {
        if (a == change.author)
            return 0;
        return static_cast<std::uint64_t>(std::find(others.begin(), others.end(), a) - others.begin()) + 1;
    };

    writeLengthPrefixed(out, actors[change.author].bytes());
    writeUleb(out, change.seq);
    writeUleb(out, change.startOp);
    writeSleb(out, change.time);
    writeLengthPrefixed(out,
                        asBytes(change.message ? std::string_view(*change.message) : std::string_view()));
    writeUleb(out, others.size());
    for (std::uint32_t a : others)
        writeLengthPrefixed(out, actors[a].bytes());

    // Encoders are reused from change to change: loading a document encodes every change.
    thread_local struct Encoders {
        UintEncoder objActor, objCounter, keyActor, action, predCount, predActor;
        DeltaEncoder keyCounter, predCounter;
        StringEncoder keyString, markName;
        BooleanEncoder insert, expand;
        ValueEncoder value;
    } enc;
    // Reset on entry rather than on exit, so nothing left by the previous call, even one ended by
    // an exception, can leak into this change.
    enc.objActor.reset(), enc.objCounter.reset(), enc.keyActor.reset(), enc.action.reset();
    enc.predCount.reset(), enc.predActor.reset(), enc.keyCounter.reset(), enc.predCounter.reset();
    enc.keyString.reset(), enc.markName.reset(), enc.insert.reset(), enc.expand.reset(), enc.value.reset();
    // Every operation adds one entry to each column, a null where it has nothing to say, which
    // keeps the rows aligned. The predecessor actor and counter columns differ: they get predCount
    // entries per operation.
    for (const ChangeOp& op : change.ops) {
        if (op.obj.counter == 0) {
            enc.objActor.appendNull();
            enc.objCounter.appendNull();
        } else {
            enc.objActor.append(local(op.obj.actor));
            enc.objCounter.append(op.obj.counter);
        }
        if (op.isMapKey) {
            enc.keyActor.appendNull();
            enc.keyCounter.appendNull();
            enc.keyString.append(op.mapKey);
        } else {
            // The start of a list is counter 0 with a null actor. The 0 is a real value, not a
            // null, because a null counter is how a map key's row looks.
            if (op.elem.counter == 0)
                enc.keyActor.appendNull();
            else
                enc.keyActor.append(local(op.elem.actor));
            enc.keyCounter.append(op.elem.counter);
            enc.keyString.appendNull();
        }
        enc.insert.append(op.insert);
        enc.action.append(op.action);
        enc.value.append(op.value);
        enc.predCount.append(op.predCount);
        for (std::uint32_t i = 0; i < op.predCount; ++i) {
            const Id& p = change.preds[op.predBegin + i];
            enc.predActor.append(local(p.actor));
            enc.predCounter.append(p.counter);
        }
        enc.expand.append(op.expand);
        if (op.hasMarkName)
            enc.markName.append(op.markName);
        else
            enc.markName.appendNull();
    }

    // Columns in ascending spec order; empty ones are left out.
    std::pair<ColumnSpec, const Bytes*> columns[14];
    std::size_t n = 0;
    // Keeps only pointers to the encoders' buffers, so no encoder may be reset or appended to
    // until the data has been copied out below.
    auto add = [&](ColumnSpec spec, const Bytes& data) {
        if (!data.empty())
            columns[n++] = {spec, &data};
    };
    if (!change.ops.empty()) {
        // Actor and counter are null in the same rows, so one test decides for both. A column with
        // nothing but nulls is dropped, as the parser reads a missing column as nulls.
        if (enc.objActor.hasValues()) {
            add(opcol::kObjActor, enc.objActor.view());
            add(opcol::kObjCounter, enc.objCounter.view());
        }
        if (enc.keyActor.hasValues())
            add(opcol::kKeyActor, enc.keyActor.view());
        if (enc.keyCounter.hasValues())
            add(opcol::kKeyCounter, enc.keyCounter.view());
        if (enc.keyString.hasValues())
            add(opcol::kKeyString, enc.keyString.view());
        add(opcol::kInsert, enc.insert.view());
        add(opcol::kAction, enc.action.view());
        add(opcol::kValueMeta, enc.value.metaView());
        add(opcol::kValueRaw, enc.value.rawView());
        add(opcol::kPredCount, enc.predCount.view());
        add(opcol::kPredActor, enc.predActor.view());
        add(opcol::kPredCounter, enc.predCounter.view());
        // False is what a missing column reads as, so this one is written only if some operation
        // sets it; the insert column has no such exception.
        if (enc.expand.hasTrue())
            add(opcol::kExpand, enc.expand.view());
        if (enc.markName.hasValues())
            add(opcol::kMarkName, enc.markName.view());
    }
    // The whole directory of specs and sizes comes before any data, and the data follows in the
    // same order, since only the sizes tell where a column ends.
    writeUleb(out, n);
    for (std::size_t i = 0; i < n; ++i) {
        writeUleb(out, columns[i].first.raw);
        writeUleb(out, columns[i].second->size());
    }
    for (std::size_t i = 0; i < n; ++i)
        append(out, *columns[i].second);
    // Has no length of its own: it runs to the end of the body, so nothing may be written after
    // it.
    append(out, change.extra);
    // A large change (an import's month) would leave its buffers on every thread that encoded one,
    // megabytes for the rest of the process; small ones, as a load meets them, keep theirs.
    constexpr std::size_t opsWhoseBuffersAreKept = 4096;
    // Must stay after the columns are copied out, because their pointers lead into these encoders.
    if (change.ops.size() > opsWhoseBuffersAreKept)
        enc = Encoders();
}

ChangeData parseChangeBody(ByteView body) {
    Reader r(body);
    ChangeData change;
    std::uint64_t depCount = r.uleb();
    // Dividing avoids the overflow that multiplying a huge count by 32 could cause. With 100 bytes
    // left, at most 3 dependencies are accepted.
    if (depCount > r.remaining() / 32)
        throw Error("not enough data");
    for (std::uint64_t i = 0; i < depCount; ++i) {
        ByteView h = r.take(32);
        ChangeHash hash;
        std::copy(h.begin(), h.end(), hash.bytes.begin());
        change.deps.push_back(hash);
    }
    // The author goes in first and the others follow in table order, so the numbers in the columns
    // index ownActors directly.
    change.ownActors.emplace_back(r.lengthPrefixed());
    change.author = 0;
    change.seq = r.uleb();
    change.startOp = r.uleb();
    change.time = r.sleb();
    std::string_view message = asText(r.lengthPrefixed());
    if (!isValidUtf8(message))
        throw Error("invalid UTF-8 in a change message");
    if (!message.empty())
        change.message = std::string(message);
    std::uint64_t otherCount = r.uleb();
    // Each actor takes at least its length byte, so a larger count cannot be true.
    if (otherCount > r.remaining())
        throw Error("not enough data");
    for (std::uint64_t i = 0; i < otherCount; ++i)
        change.ownActors.emplace_back(r.lengthPrefixed());
    if (change.seq == 0 || change.startOp == 0)
        throw Error("change with sequence number or start op 0");
    detail::checkCounter(change.startOp);

    Columns columns;
    columns.load(Columns::readDirectory(r, kChangeOpColumns, false), r, 0);
    // Whatever the columns did not use, kept so that encoding the change again gives the same
    // bytes and hash.
    change.extra = r.rest();

    UintDecoder objActor(columns.get(opcol::kObjActor)), objCounter(columns.get(opcol::kObjCounter));
    UintDecoder keyActor(columns.get(opcol::kKeyActor));
    DeltaDecoder keyCounter(columns.get(opcol::kKeyCounter));
    StringDecoder keyString(columns.get(opcol::kKeyString));
    BooleanDecoder insert(columns.get(opcol::kInsert));
    UintDecoder action(columns.get(opcol::kAction));
    ValueDecoder value(columns.get(opcol::kValueMeta), columns.get(opcol::kValueRaw));
    UintDecoder predCount(columns.get(opcol::kPredCount)), predActor(columns.get(opcol::kPredActor));
    DeltaDecoder predCounter(columns.get(opcol::kPredCounter));
    BooleanDecoder expand(columns.get(opcol::kExpand));
    StringDecoder markName(columns.get(opcol::kMarkName));

    const std::uint64_t actorCount = change.ownActors.size();
    auto actorNumber = [&](std::optional<std::uint64_t> a) -> std::uint32_t {
        if (!a || *a >= actorCount)
            throw Error("invalid actor number in a change");
        return static_cast<std::uint32_t>(*a);
    };
    // Operations and predecessors draw on one budget: a 100-byte body may hold 1664 of them
    // together.
    const std::uint64_t maxEntries = body.size() * kMaxOpsPerByte + 64;
    std::uint64_t entries = 0;
    // The action column sets the number of rows, as every operation must have an action.
    while (action.hasMore()) {
        if (++entries > maxEntries)
            throw Error("change claims more operations than its size allows");
        ChangeOp op;
        auto oa = objActor.next();
        auto oc = objCounter.next();
        if (oa.has_value() != oc.has_value() || (oc && *oc == 0))
            throw Error("invalid object id in a change");
        if (oc) {
            detail::checkCounter(*oc);
            op.obj = {*oc, actorNumber(oa)};
        }
        auto ka = keyActor.next();
        auto kc = keyCounter.next();
        auto ks = keyString.next();
        // Three forms are valid: a string alone is a map key, counter 0 without an actor is the
        // start of a list, and a counter with an actor is an element.
        if (ks) {
            if (ka || kc)
                throw Error("operation with both a map key and an element key");
            op.isMapKey = true;
            op.mapKey = *ks;
        } else if (kc) {
            if (*kc == 0) {
                if (ka)
                    throw Error("invalid element key in a change");
            } else {
                detail::checkCounter(*kc);
                op.elem = {*kc, actorNumber(ka)};
            }
        } else {
            throw Error("operation without a key");
        }
        op.insert = insert.next();
        // Checked before narrowing to eight bits, where 256 would otherwise turn into 0.
        auto act = action.next();
        if (!act || *act > detail::kMark)
            throw Error("unknown action in a change");
        op.action = static_cast<std::uint8_t>(*act);
        op.value = value.next();
        auto pc = predCount.next();
        if (!pc)
            throw Error("missing predecessor count");
        // Predecessors of all operations share one list. Counts of 2, 0 and 1 give the begins 0, 2
        // and 2.
        op.predBegin = static_cast<std::uint32_t>(change.preds.size());
        for (std::uint64_t i = 0; i < *pc; ++i) {
            if (++entries > maxEntries)
                throw Error("change claims more operations than its size allows");
            auto pa = predActor.next();
            auto pctr = predCounter.next();
            if (!pctr || *pctr == 0)
                throw Error("missing predecessor in a change");
            detail::checkCounter(*pctr);
            change.preds.push_back({*pctr, actorNumber(pa)});
        }
        op.predCount = static_cast<std::uint32_t>(*pc);
        op.expand = expand.next();
        if (auto m = markName.next()) {
            op.hasMarkName = true;
            op.markName = *m;
        }
        change.ops.push_back(op);
    }
    // The loop ends with the action column; entries left in another column would belong to no
    // operation.
    if (objActor.hasMore() || objCounter.hasMore() || keyActor.hasMore() || keyCounter.hasMore() ||
        keyString.hasMore() || insert.hasMore() || value.hasMore() || !value.rawExhausted() ||
        predCount.hasMore() || predActor.hasMore() || predCounter.hasMore() || expand.hasMore() ||
        markName.hasMore())
        throw Error("change columns have different lengths");
    // The last id: start op 10 with 3 operations ends at 12. Without operations there is none, and
    // the sum would give the number before the start op.
    if (!change.ops.empty())
        detail::checkCounter(change.startOp + change.ops.size() - 1);

    // Catches what the checks above let through, such as other actors out of order or never
    // referred to, or a column of nothing but nulls: the encoder would write these differently,
    // and the hash would change.
    if (encodeChangeBody(change) != Bytes(body.begin(), body.end()))
        throw Error("change chunk is not in canonical form");
    return change;
}

} // namespace automerge::format
