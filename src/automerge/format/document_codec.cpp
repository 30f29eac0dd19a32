#include "automerge/format/document_codec.h"

#include "automerge/codec/boolean.h"
#include "automerge/codec/delta.h"
#include "automerge/codec/rle.h"
#include "automerge/codec/work_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>

namespace automerge::format {

using namespace codec;
using detail::Id;

namespace {

constexpr ColumnSpec kChangeColumns[] = {
    changecol::kActor,    changecol::kSeq,  changecol::kMaxOp,     changecol::kTime,     changecol::kMessage,
    changecol::kDepCount, changecol::kDeps, changecol::kExtraMeta, changecol::kExtraRaw,
};

constexpr ColumnSpec kOpColumns[] = {
    opcol::kObjActor,  opcol::kObjCounter,  opcol::kKeyActor,  opcol::kKeyCounter,
    opcol::kKeyString, opcol::kIdActor,     opcol::kIdCounter, opcol::kInsert,
    opcol::kAction,    opcol::kValueMeta,   opcol::kValueRaw,  opcol::kSuccCount,
    opcol::kSuccActor, opcol::kSuccCounter, opcol::kExpand,    opcol::kMarkName,
};

// Runs let a few bytes stand for any number of rows. Real documents stay far below this many
// rows (and list entries) per byte of column data; the cap keeps a hostile file from making
// the reader loop or allocate without end.
constexpr std::uint64_t kMaxEntriesPerByte = 16;
constexpr std::uint64_t kMaxEntries = std::uint64_t{1} << 26;
// Columns from this size on keep their compressor between saves. A kept compressor starts each
// run it cannot resume with a fresh 256 KiB state, where deflateRaw() reuses its thread's: not
// worth it for the small columns.
constexpr std::size_t kKeepCompressorFrom = 16 * 1024;
// Compressed columns may not inflate past this (DEFLATE itself cannot exceed ~1032:1).
constexpr std::size_t kMaxInflateRatio = 1100;

void useEntry(std::uint64_t& budget) {
    if (budget == 0)
        throw Error("document claims more rows than its size allows");
    --budget;
}

std::uint32_t actorNumber(std::optional<std::uint64_t> a, std::size_t actorCount) {
    if (!a || *a >= actorCount)
        throw Error("invalid actor number in a document");
    return static_cast<std::uint32_t>(*a);
}

} // namespace

DocumentChunk parseDocumentChunk(ByteView body) {
    Reader r(body);
    DocumentChunk chunk;
    std::uint64_t actorCount = r.uleb();
    if (actorCount > r.remaining())
        throw Error("not enough data");
    for (std::uint64_t i = 0; i < actorCount; ++i) {
        chunk.actors.emplace_back(r.lengthPrefixed());
        if (i > 0 && !(chunk.actors[i - 1] < chunk.actors[i]))
            throw Error("actor table not sorted");
    }
    std::uint64_t headCount = r.uleb();
    if (headCount > r.remaining() / 32)
        throw Error("not enough data");
    for (std::uint64_t i = 0; i < headCount; ++i) {
        ByteView h = r.take(32);
        ChangeHash hash;
        std::copy(h.begin(), h.end(), hash.bytes.begin());
        chunk.heads.push_back(hash);
    }
    auto changeDir = Columns::readDirectory(r, kChangeColumns, true);
    auto opDir = Columns::readDirectory(r, kOpColumns, true);
    std::size_t limit = std::max<std::size_t>(body.size(), 1024) * kMaxInflateRatio;
    chunk.changeColumns.load(changeDir, r, limit);
    chunk.opColumns.load(opDir, r, limit);
    // Head indexes follow; they only repeat what the heads say and may be left out, but when
    // present they must be whole and end the chunk.
    if (!r.atEnd()) {
        for (std::size_t i = 0; i < chunk.heads.size(); ++i)
            r.uleb();
        if (!r.atEnd())
            throw Error("data left over after the document");
    }
    std::uint64_t dataBytes = chunk.changeColumns.totalBytes() + chunk.opColumns.totalBytes();
    chunk.entryBudget = std::min(kMaxEntries, dataBytes * kMaxEntriesPerByte + 1024);
    return chunk;
}

std::uint64_t estimateOpRows(const DocumentChunk& chunk) {
    try {
        return UintDecoder::count(chunk.opColumns.get(opcol::kAction), chunk.entryBudget);
    } catch (const Error&) {
        return 0; // the row reader reports the damage
    }
}

std::uint64_t estimateObjects(const DocumentChunk& chunk) {
    try {
        UintDecoder actions(chunk.opColumns.get(opcol::kAction));
        std::uint64_t makes = 0;
        for (std::uint64_t n = 0; n < chunk.entryBudget && actions.hasMore(); ++n) {
            std::optional<std::uint64_t> a = actions.next();
            if (a && *a < 256 && detail::isMake(static_cast<std::uint8_t>(*a)))
                ++makes;
        }
        return makes;
    } catch (const Error&) {
        return 0;
    }
}

std::uint64_t estimateInserts(const DocumentChunk& chunk) {
    // Runs alternate false, true, false...: the odd counts are the inserts.
    try {
        Reader r(chunk.opColumns.get(opcol::kInsert));
        std::uint64_t inserts = 0;
        for (bool value = false; !r.atEnd() && inserts < chunk.entryBudget; value = !value) {
            std::uint64_t n = r.uleb();
            if (value)
                inserts += n;
        }
        return std::min(inserts, chunk.entryBudget);
    } catch (const Error&) {
        return 0;
    }
}

std::uint64_t estimateSuccessors(const DocumentChunk& chunk) {
    try {
        UintDecoder counts(chunk.opColumns.get(opcol::kSuccCount));
        std::uint64_t total = 0;
        for (std::uint64_t n = 0; n < chunk.entryBudget && total < chunk.entryBudget && counts.hasMore(); ++n)
            total += counts.next().value_or(0);
        return std::min(total, chunk.entryBudget);
    } catch (const Error&) {
        return 0;
    }
}

std::uint64_t estimateChangeRows(const DocumentChunk& chunk) {
    try {
        return UintDecoder::count(chunk.changeColumns.get(changecol::kActor), chunk.entryBudget);
    } catch (const Error&) {
        return 0;
    }
}

struct ChangeRowReader::State {
    UintDecoder actor;
    DeltaDecoder seq, maxOp, time;
    StringDecoder message;
    UintDecoder depCount;
    DeltaDecoder deps;
    ValueDecoder extra;
    std::size_t actorCount = 0;
    std::uint64_t budget = 0;
    std::uint64_t row = 0;
    bool present[7] = {}; // actor, seq, max op, time, message, dep count, extra metadata
};

ChangeRowReader::ChangeRowReader(const DocumentChunk& chunk) : s_(std::make_shared<State>()) {
    const Columns& c = chunk.changeColumns;
    s_->actor = UintDecoder(c.get(changecol::kActor), true);
    s_->seq = DeltaDecoder(c.get(changecol::kSeq), true);
    s_->maxOp = DeltaDecoder(c.get(changecol::kMaxOp), true);
    s_->time = DeltaDecoder(c.get(changecol::kTime), true);
    s_->message = StringDecoder(c.get(changecol::kMessage), true);
    s_->depCount = UintDecoder(c.get(changecol::kDepCount), true);
    s_->deps = DeltaDecoder(c.get(changecol::kDeps), true);
    s_->extra = ValueDecoder(c.get(changecol::kExtraMeta), c.get(changecol::kExtraRaw), true);
    s_->actorCount = chunk.actors.size();
    s_->budget = chunk.entryBudget;
}

bool ChangeRowReader::next(ChangeRow& row) {
    State& s = *s_;
    if (!(s.actor.hasMore() || s.seq.hasMore() || s.maxOp.hasMore() || s.time.hasMore() ||
          s.message.hasMore() || s.depCount.hasMore() || s.extra.hasMore())) {
        if (s.deps.hasMore() || !s.extra.rawExhausted())
            throw Error("change columns have different lengths");
        return false;
    }
    useEntry(s.budget);
    row.actor = actorNumber(s.actor.next(), s.actorCount);
    auto seq = s.seq.next();
    auto maxOp = s.maxOp.next();
    if (!seq || !maxOp)
        throw Error("change row without sequence number or max op");
    row.seq = *seq;
    row.maxOp = *maxOp;
    detail::checkCounter(row.maxOp);
    row.time = static_cast<std::int64_t>(s.time.next().value_or(0));
    row.message = s.message.next();
    std::uint64_t depCount = s.depCount.next().value_or(0);
    row.deps.clear();
    for (std::uint64_t i = 0; i < depCount; ++i) {
        useEntry(s.budget);
        auto d = s.deps.next();
        if (!d || *d >= s.row)
            throw Error("change depends on a change that comes after it");
        row.deps.push_back(*d);
    }
    // Extra data is opaque: whatever its type code says, only its bytes count.
    row.extra = s.extra.next(false).bytes();
    ++s.row;
    return true;
}

struct OpRowReader::State {
    UintDecoder objActor, objCounter, keyActor;
    DeltaDecoder keyCounter;
    StringDecoder keyString;
    UintDecoder idActor;
    DeltaDecoder idCounter;
    BooleanDecoder insert;
    UintDecoder action;
    ValueDecoder value;
    UintDecoder succCount, succActor;
    DeltaDecoder succCounter;
    BooleanDecoder expand;
    StringDecoder markName;
    std::size_t actorCount = 0;
    std::uint64_t budget = 0;
    bool present[13] = {};
};

OpRowReader::OpRowReader(const DocumentChunk& chunk) : s_(std::make_shared<State>()) {
    const Columns& c = chunk.opColumns;
    State& s = *s_;
    s.objActor = UintDecoder(c.get(opcol::kObjActor), true);
    s.objCounter = UintDecoder(c.get(opcol::kObjCounter), true);
    s.keyActor = UintDecoder(c.get(opcol::kKeyActor), true);
    s.keyCounter = DeltaDecoder(c.get(opcol::kKeyCounter), true);
    s.keyString = StringDecoder(c.get(opcol::kKeyString), true);
    s.idActor = UintDecoder(c.get(opcol::kIdActor), true);
    s.idCounter = DeltaDecoder(c.get(opcol::kIdCounter), true);
    s.insert = BooleanDecoder(c.get(opcol::kInsert), true);
    s.action = UintDecoder(c.get(opcol::kAction), true);
    s.value = ValueDecoder(c.get(opcol::kValueMeta), c.get(opcol::kValueRaw), true);
    s.succCount = UintDecoder(c.get(opcol::kSuccCount), true);
    s.succActor = UintDecoder(c.get(opcol::kSuccActor), true);
    s.succCounter = DeltaDecoder(c.get(opcol::kSuccCounter), true);
    s.expand = BooleanDecoder(c.get(opcol::kExpand), true);
    s.markName = StringDecoder(c.get(opcol::kMarkName), true);
    s.actorCount = chunk.actors.size();
    s.budget = chunk.entryBudget;
    const ColumnSpec specs[13] = {opcol::kObjActor, opcol::kObjCounter, opcol::kKeyActor,  opcol::kKeyCounter,
                                  opcol::kKeyString, opcol::kIdActor,   opcol::kIdCounter, opcol::kInsert,
                                  opcol::kAction,    opcol::kValueMeta, opcol::kSuccCount, opcol::kExpand,
                                  opcol::kMarkName};
    for (int i = 0; i < 13; ++i)
        s.present[i] = !c.get(specs[i]).empty();
}

bool OpRowReader::next(OpRow& row) {
    State& s = *s_;
    const bool more[13] = {s.objActor.hasMore(), s.objCounter.hasMore(), s.keyActor.hasMore(), s.keyCounter.hasMore(),
                           s.keyString.hasMore(), s.idActor.hasMore(),  s.idCounter.hasMore(), s.insert.hasMore(),
                           s.action.hasMore(),    s.value.hasMore(),    s.succCount.hasMore(), s.expand.hasMore(),
                           s.markName.hasMore()};
    if (std::none_of(std::begin(more), std::end(more), [](bool m) { return m; })) {
        if (s.succActor.hasMore() || s.succCounter.hasMore() || !s.value.rawExhausted())
            throw Error("operation columns have different lengths");
        return false;
    }
    // A column that is present must have an entry for every row (the reference refuses
    // shorter columns rather than read defaults).
    for (int i = 0; i < 13; ++i)
        if (s.present[i] && !more[i])
            throw Error("operation columns have different lengths");
    useEntry(s.budget);
    auto oa = s.objActor.next();
    auto oc = s.objCounter.next();
    if (oa.has_value() != oc.has_value() || (oc && *oc == 0))
        throw Error("invalid object id in a document");
    if (oc)
        detail::checkCounter(*oc);
    row.obj = oc ? Id{*oc, actorNumber(oa, s.actorCount)} : Id{};
    auto ka = s.keyActor.next();
    auto kc = s.keyCounter.next();
    auto ks = s.keyString.next();
    row.isMapKey = false;
    row.elem = {};
    if (ks) {
        if (ka || kc)
            throw Error("operation with both a map key and an element key");
        row.isMapKey = true;
        row.key = *ks;
    } else if (kc) {
        if (*kc == 0) {
            if (ka)
                throw Error("invalid element key in a document");
        } else {
            detail::checkCounter(*kc);
            row.elem = {*kc, actorNumber(ka, s.actorCount)};
        }
    } else {
        throw Error("operation without a key");
    }
    auto ia = s.idActor.next();
    auto ic = s.idCounter.next();
    if (!ic || *ic == 0)
        throw Error("operation without an id");
    detail::checkCounter(*ic);
    row.id = {*ic, actorNumber(ia, s.actorCount)};
    row.insert = s.insert.next();
    auto act = s.action.next();
    if (!act || *act > detail::kMark || *act == detail::kDelete)
        throw Error("invalid action in a document");
    row.action = static_cast<std::uint8_t>(*act);
    row.value = s.value.next();
    std::uint64_t succCount = s.succCount.next().value_or(0);
    row.succ.clear();
    for (std::uint64_t i = 0; i < succCount; ++i) {
        useEntry(s.budget);
        auto sa = s.succActor.next();
        auto sc = s.succCounter.next();
        if (!sc || *sc == 0)
            throw Error("missing successor in a document");
        detail::checkCounter(*sc);
        row.succ.push_back({*sc, actorNumber(sa, s.actorCount)});
    }
    row.expand = s.expand.next();
    row.markName = s.markName.next();
    return true;
}

SaveCache::SaveCache() : changeColumns_(std::size(kChangeColumns)), opColumns_(std::size(kOpColumns)) {}
SaveCache::~SaveCache() = default;

Bytes encodeDocumentChunk(const detail::OpSet& ops, const detail::History& history,
                          detail::PendingRange pending, std::size_t compressThreshold, SaveCache* cache) {
    const auto& changes = history.changes();
    // The actor table holds exactly the authors of the changes, sorted by bytes.
    std::vector<std::uint32_t> authors;
    std::vector<bool> seen(ops.actors.size(), false);
    for (const auto& c : changes)
        if (!seen[c.actor]) {
            seen[c.actor] = true;
            authors.push_back(c.actor);
        }
    std::sort(authors.begin(), authors.end(), [&](auto a, auto b) { return ops.actors[a] < ops.actors[b]; });
    std::vector<std::uint32_t> docNum(ops.actors.size(), detail::kNone);
    for (std::uint32_t i = 0; i < authors.size(); ++i)
        docNum[authors[i]] = i;
    auto num = [&](std::uint32_t actor) -> std::uint64_t {
        if (docNum[actor] == detail::kNone)
            throw Error("operation by an actor without changes");
        return docNum[actor];
    };

    Bytes out;
    writeUleb(out, authors.size());
    for (std::uint32_t a : authors)
        writeLengthPrefixed(out, ops.actors[a].bytes());
    std::vector<std::uint32_t> heads = history.headIndexes();
    writeUleb(out, heads.size());
    for (std::uint32_t h : heads)
        out.insert(out.end(), changes[h].hash.bytes.begin(), changes[h].hash.bytes.end());

    // Each job encodes a few columns in its own pass over the rows and compresses them at once,
    // so compression starts as soon as a column is whole and the large columns are compressed
    // side by side. A job only adds to its own list; the lists are merged in order afterwards.
    // Every column has its own compressor in the cache, so the jobs never share one.
    std::unique_lock<std::mutex> cacheLock;
    if (cache && compressThreshold > 0)
        cacheLock = std::unique_lock(cache->mutex_, std::try_to_lock);
    auto compressor = [&](bool changeTable, ColumnSpec spec) -> ResumableDeflate* {
        if (!cacheLock.owns_lock())
            return nullptr;
        std::span<const ColumnSpec> table = changeTable ? std::span<const ColumnSpec>(kChangeColumns) : kOpColumns;
        std::vector<ResumableDeflate>& slots = changeTable ? cache->changeColumns_ : cache->opColumns_;
        auto it = std::find(table.begin(), table.end(), spec);
        return it == table.end() ? nullptr : &slots[static_cast<std::size_t>(it - table.begin())];
    };
    using Encoded = std::vector<std::pair<ColumnSpec, Bytes>>;
    auto finishColumn = [&](Encoded& into, ResumableDeflate* slot, ColumnSpec spec, Bytes data) {
        if (data.empty())
            return;
        if (compressThreshold > 0 && data.size() >= compressThreshold) {
            data = slot && data.size() >= kKeepCompressorFrom ? slot->run(std::move(data)) : deflateRaw(data);
            spec = ColumnSpec::fromRaw(spec.raw | ColumnSpec::kDeflate);
        }
        into.emplace_back(spec, std::move(data));
    };
    auto finish = [&](Encoded& into, ColumnSpec spec, Bytes data) {
        finishColumn(into, compressor(false, spec), spec, std::move(data));
    };
    auto finishChange = [&](Encoded& into, ColumnSpec spec, Bytes data) {
        finishColumn(into, compressor(true, spec), spec, std::move(data));
    };

    auto encodeChangeColumns = [&](Encoded& into) {
        if (changes.empty())
            return;
        UintEncoder actor, depCount;
        DeltaEncoder seq, maxOp, time, deps;
        StringEncoder message;
        ValueEncoder extra;
        for (const auto& c : changes) {
            actor.append(num(c.actor));
            seq.append(c.seq);
            maxOp.append(c.maxOp);
            time.append(static_cast<std::uint64_t>(c.time));
            if (c.message)
                message.append(std::string_view(*c.message));
            else
                message.appendNull();
            depCount.append(c.deps.size());
            for (std::uint32_t d : c.deps)
                deps.append(d);
            extra.append(RawValue{c.extra.data(), static_cast<std::uint32_t>(c.extra.size()), kBytes});
        }
        finishChange(into, changecol::kActor, actor.finish());
        finishChange(into, changecol::kSeq, seq.finish());
        finishChange(into, changecol::kMaxOp, maxOp.finish());
        finishChange(into, changecol::kTime, time.finish());
        if (message.hasValues())
            finishChange(into, changecol::kMessage, message.finish());
        finishChange(into, changecol::kDepCount, depCount.finish());
        finishChange(into, changecol::kDeps, deps.finish());
        finishChange(into, changecol::kExtraMeta, extra.finishMeta());
        finishChange(into, changecol::kExtraRaw, extra.finishRaw());
    };

    // The object order is cached inside the op set: it is settled here, before the jobs read it
    // from several threads.
    const std::vector<std::uint32_t>& objectOrder = ops.objectsInOrder();
    // Visits the ops that are saved, in document order; returns how many there were.
    auto forEachRow = [&](auto&& visit) {
        std::size_t rows = 0;
        for (std::uint32_t objIdx : objectOrder) {
            const detail::Object& object = ops.object(objIdx);
            for (std::uint32_t opIdx : object.ops) {
                const detail::Op& op = ops.op(opIdx);
                if (!pending.contains(op.idCounter, op.idActor)) {
                    ++rows;
                    visit(objIdx, object, opIdx, op);
                }
            }
        }
        return rows;
    };

    auto encodeValues = [&](Encoded& into) {
        ValueEncoder value;
        // Untouched reserved memory costs nothing; growing this large column copies it. Values
        // of up to eight bytes are kept in the op, longer ones in the arena.
        value.reserveRaw(ops.arena.bytesUsed() + ops.ops().size() * detail::Op::kInlineValue);
        std::size_t rows = forEachRow([&](std::uint32_t, const detail::Object&, std::uint32_t,
                                          const detail::Op& op) { value.append(op.value()); });
        if (rows == 0)
            return;
        finish(into, opcol::kValueMeta, value.finishMeta());
        finish(into, opcol::kValueRaw, value.finishRaw());
    };
    auto encodeKeyStrings = [&](Encoded& into) {
        StringEncoder keyString;
        // Every map op repeats its key: a guess from the ops' count rather than from the keys.
        keyString.reserve(ops.arena.bytesUsed() + ops.ops().size() * 16);
        std::size_t rows = forEachRow([&](std::uint32_t, const detail::Object&, std::uint32_t, const detail::Op& op) {
            if (op.isMapOp())
                keyString.append(ops.keys[static_cast<std::uint32_t>(op.keyCounter)]);
            else
                keyString.appendNull();
        });
        if (rows > 0 && keyString.hasValues())
            finish(into, opcol::kKeyString, keyString.finish());
    };
    auto encodeObjects = [&](Encoded& into) {
        UintEncoder objActor, objCounter;
        std::size_t rows = forEachRow([&](std::uint32_t objIdx, const detail::Object& object, std::uint32_t,
                                          const detail::Op&) {
            if (objIdx == 0) {
                objActor.appendNull();
                objCounter.appendNull();
            } else {
                objActor.append(num(object.id.actor));
                objCounter.append(object.id.counter);
            }
        });
        if (rows > 0 && objActor.hasValues()) {
            finish(into, opcol::kObjActor, objActor.finish());
            finish(into, opcol::kObjCounter, objCounter.finish());
        }
    };
    auto encodeKeysAndIds = [&](Encoded& into) {
        UintEncoder keyActor, idActor;
        DeltaEncoder keyCounter, idCounter;
        std::size_t rows = forEachRow([&](std::uint32_t, const detail::Object&, std::uint32_t, const detail::Op& op) {
            if (op.isMapOp()) {
                keyActor.appendNull();
                keyCounter.appendNull();
            } else {
                if (op.keyCounter == 0)
                    keyActor.appendNull();
                else
                    keyActor.append(num(op.keyActor));
                keyCounter.append(op.keyCounter);
            }
            idActor.append(num(op.idActor));
            idCounter.append(op.idCounter);
        });
        if (rows == 0)
            return;
        if (keyActor.hasValues())
            finish(into, opcol::kKeyActor, keyActor.finish());
        if (keyCounter.hasValues())
            finish(into, opcol::kKeyCounter, keyCounter.finish());
        finish(into, opcol::kIdActor, idActor.finish());
        finish(into, opcol::kIdCounter, idCounter.finish());
    };
    auto encodeRest = [&](Encoded& into) {
        UintEncoder action, succCount, succActor;
        DeltaEncoder succCounter;
        StringEncoder markName;
        BooleanEncoder insert, expand;
        std::vector<Id> succ;
        std::size_t rows = forEachRow([&](std::uint32_t, const detail::Object&, std::uint32_t opIdx,
                                          const detail::Op& op) {
            insert.append(op.insert);
            action.append(op.action);
            ops.successors(opIdx, succ);
            std::uint64_t n = 0;
            for (const Id& s : succ) {
                if (pending.contains(s.counter, s.actor))
                    continue;
                ++n;
                succActor.append(num(s.actor));
                succCounter.append(s.counter);
            }
            succCount.append(n);
            expand.append(op.expand);
            if (op.hasMarkName)
                markName.append(ops.keys[ops.markName(opIdx)]);
            else
                markName.appendNull();
        });
        if (rows == 0)
            return;
        finish(into, opcol::kInsert, insert.finish());
        finish(into, opcol::kAction, action.finish());
        finish(into, opcol::kSuccCount, succCount.finish());
        finish(into, opcol::kSuccActor, succActor.finish());
        finish(into, opcol::kSuccCounter, succCounter.finish());
        if (expand.hasTrue())
            finish(into, opcol::kExpand, expand.finish());
        if (markName.hasValues())
            finish(into, opcol::kMarkName, markName.finish());
    };

    // The longest jobs first: the values and key strings are most of the data.
    const std::function<void(Encoded&)> jobs[] = {encodeValues,     encodeKeyStrings, encodeObjects,
                                                  encodeKeysAndIds, encodeRest,       encodeChangeColumns};
    constexpr std::size_t kChangeJob = std::size(jobs) - 1;
    Encoded encoded[std::size(jobs)];
    // A small document is done before the pool's threads would wake.
    constexpr std::size_t kParallelFromOps = 2048;
    runParallel(std::size(jobs), [&](std::size_t i) { jobs[i](encoded[i]); }, ops.ops().size() >= kParallelFromOps);

    ColumnWriter changeCols;
    ColumnWriter opCols;
    for (std::size_t i = 0; i < std::size(jobs); ++i)
        for (auto& [spec, data] : encoded[i])
            (i == kChangeJob ? changeCols : opCols).add(spec, std::move(data));

    changeCols.writeDirectory(out);
    opCols.writeDirectory(out);
    Bytes headIndexes;
    for (std::uint32_t h : heads)
        writeUleb(headIndexes, h);

    // The chunk is assembled once at its final size, without zero-filling it first: the column
    // data is the bulk of it, and every extra pass over it (into a body, then into the chunk)
    // costs as much as encoding.
    std::size_t bodySize = out.size() + changeCols.dataSize() + opCols.dataSize() + headIndexes.size();
    Bytes header;
    header.push_back(static_cast<std::uint8_t>(ChunkType::Document));
    writeUleb(header, bodySize);
    static constexpr std::uint8_t kMagic[4] = {0x85, 0x6f, 0x4a, 0x83};
    Bytes chunk;
    chunk.reserve(8 + header.size() + bodySize);
    chunk.insert(chunk.end(), std::begin(kMagic), std::end(kMagic));
    chunk.insert(chunk.end(), 4, 0); // the checksum, once the body is there
    append(chunk, header);
    append(chunk, out);
    changeCols.writeData(chunk);
    opCols.writeData(chunk);
    append(chunk, headIndexes);
    Sha256 hash = sha256(ByteView(chunk).subspan(8), {}, {});
    std::memcpy(chunk.data() + 4, hash.data(), 4);
    return chunk;
}

} // namespace automerge::format
