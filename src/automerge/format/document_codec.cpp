#include "automerge/format/document_codec.h"

#include "automerge/codec/boolean.h"
#include "automerge/codec/delta.h"
#include "automerge/codec/rle.h"
#include "automerge/codec/work_pool.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>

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
    const ColumnSpec specs[13] = {
        opcol::kObjActor,  opcol::kObjCounter, opcol::kKeyActor, opcol::kKeyCounter, opcol::kKeyString,
        opcol::kIdActor,   opcol::kIdCounter,  opcol::kInsert,   opcol::kAction,     opcol::kValueMeta,
        opcol::kSuccCount, opcol::kExpand,     opcol::kMarkName};
    for (int i = 0; i < 13; ++i)
        s.present[i] = !c.get(specs[i]).empty();
}

bool OpRowReader::next(OpRow& row) {
    State& s = *s_;
    const bool more[13] = {s.objActor.hasMore(),   s.objCounter.hasMore(), s.keyActor.hasMore(),
                           s.keyCounter.hasMore(), s.keyString.hasMore(),  s.idActor.hasMore(),
                           s.idCounter.hasMore(),  s.insert.hasMore(),     s.action.hasMore(),
                           s.value.hasMore(),      s.succCount.hasMore(),  s.expand.hasMore(),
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

namespace {

// The actor table of a saved document: exactly the authors of the changes, sorted by bytes.
// Rows name their actors by position in it.
class DocumentActors {
public:
    DocumentActors(const detail::ActorTable& actors, const detail::ChangeRecords& changes) {
        std::vector<bool> seen(actors.size(), false);
        for (const auto& c : changes)
            if (!seen[c.actor]) {
                seen[c.actor] = true;
                authors_.push_back(c.actor);
            }
        std::sort(authors_.begin(), authors_.end(), [&](auto a, auto b) { return actors[a] < actors[b]; });
        number_.assign(actors.size(), detail::kNone);
        for (std::uint32_t i = 0; i < authors_.size(); ++i)
            number_[authors_[i]] = i;
    }

    // Op set actor numbers, in table order.
    const std::vector<std::uint32_t>& authors() const { return authors_; }

    // The position in the table of an op set actor.
    std::uint64_t number(std::uint32_t actor) const {
        if (number_[actor] == detail::kNone)
            throw Error("operation by an actor without changes");
        return number_[actor];
    }

private:
    std::vector<std::uint32_t> authors_;
    std::vector<std::uint32_t> number_; // by op set actor number
};

using EncodedColumns = std::vector<std::pair<ColumnSpec, Bytes>>;

// Takes the finished columns of one table (the change columns or the op columns) and compresses
// those of the threshold's size or more: with the column's own compressor kept from the last
// save when there is one, else afresh.
class ColumnCompressor {
public:
    ColumnCompressor(std::span<const ColumnSpec> table, std::span<ResumableDeflate> kept,
                     std::size_t threshold)
        : table_(table), kept_(kept), threshold_(threshold) {}

    // Adds a non-empty column to `into`, compressed or not.
    void add(EncodedColumns& into, ColumnSpec spec, Bytes data) const {
        if (data.empty())
            return;
        if (threshold_ > 0 && data.size() >= threshold_) {
            ResumableDeflate* slot = keptCompressor(spec);
            data = slot && data.size() >= kKeepCompressorFrom ? slot->run(std::move(data)) : deflateRaw(data);
            spec = ColumnSpec::fromRaw(spec.raw | ColumnSpec::kDeflate);
        }
        into.emplace_back(spec, std::move(data));
    }

private:
    ResumableDeflate* keptCompressor(ColumnSpec spec) const {
        if (kept_.empty())
            return nullptr;
        auto it = std::find(table_.begin(), table_.end(), spec);
        return it == table_.end() ? nullptr : &kept_[static_cast<std::size_t>(it - table_.begin())];
    }

    std::span<const ColumnSpec> table_;
    std::span<ResumableDeflate> kept_; // by position in table_; empty when none is kept
    std::size_t threshold_;            // 0 = no compression
};

struct DocumentColumns {
    ColumnWriter changes;
    ColumnWriter ops;
};

// The chunk's framing around its body, assembled once at its final size without zero-filling it
// first: the column data is the bulk of it, and every extra pass over it (into a body, then into
// the chunk) costs as much as encoding.
Bytes documentChunk(const Bytes& bodyStart, const DocumentColumns& columns, const Bytes& bodyEnd) {
    const std::size_t bodySize =
        bodyStart.size() + columns.changes.dataSize() + columns.ops.dataSize() + bodyEnd.size();
    Bytes header;
    header.push_back(static_cast<std::uint8_t>(ChunkType::Document));
    writeUleb(header, bodySize);
    static constexpr std::uint8_t kMagic[4] = {0x85, 0x6f, 0x4a, 0x83};
    Bytes chunk;
    chunk.reserve(8 + header.size() + bodySize);
    chunk.insert(chunk.end(), std::begin(kMagic), std::end(kMagic));
    chunk.insert(chunk.end(), 4, 0); // the checksum, once the body is there
    append(chunk, header);
    append(chunk, bodyStart);
    columns.changes.writeData(chunk);
    columns.ops.writeData(chunk);
    append(chunk, bodyEnd);
    Sha256 hash = sha256(ByteView(chunk).subspan(8), {}, {});
    std::memcpy(chunk.data() + 4, hash.data(), 4);
    return chunk;
}

// Writes the committed state of an op set and its history as one document chunk: the actor
// table and the heads, the change columns, the op columns of every saved op in document order,
// the head indexes.
//
// The columns come from a few jobs, each encoding a few columns in its own pass over the rows
// and compressing them at once, so compression starts as soon as a column is whole and the large
// columns are compressed side by side. A job only adds to its own list; the lists are merged in
// order afterwards. Every column has its own kept compressor, so the jobs never share one.
class DocumentChunkWriter {
public:
    DocumentChunkWriter(const detail::OpSet& ops, const detail::History& history,
                        detail::PendingRange pending, ColumnCompressor changeColumns,
                        ColumnCompressor opColumns)
        : ops_(ops), history_(history), pending_(pending), changeCompressor_(changeColumns),
          opCompressor_(opColumns), actors_(ops.actors, history.changes()),
          // The object order is cached inside the op set: it is settled here, before the jobs
          // read it from several threads.
          objectOrder_(ops.objectsInOrder()) {}

    Bytes write() const {
        const std::vector<std::uint32_t> heads = history_.headIndexes();
        Bytes bodyStart = actorTableAndHeads(heads);
        const DocumentColumns columns = encodeColumns();
        columns.changes.writeDirectory(bodyStart);
        columns.ops.writeDirectory(bodyStart);
        Bytes headIndexes;
        for (std::uint32_t h : heads)
            writeUleb(headIndexes, h);
        return documentChunk(bodyStart, columns, headIndexes);
    }

private:
    Bytes actorTableAndHeads(const std::vector<std::uint32_t>& heads) const {
        Bytes out;
        writeUleb(out, actors_.authors().size());
        for (std::uint32_t a : actors_.authors())
            writeLengthPrefixed(out, ops_.actors[a].bytes());
        writeUleb(out, heads.size());
        const auto& changes = history_.changes();
        for (std::uint32_t h : heads)
            out.insert(out.end(), changes[h].hash.bytes.begin(), changes[h].hash.bytes.end());
        return out;
    }

    DocumentColumns encodeColumns() const {
        using Job = void (DocumentChunkWriter::*)(EncodedColumns&) const;
        // The longest jobs first: the values and key strings are most of the data.
        constexpr Job jobs[] = {&DocumentChunkWriter::valueColumns,   &DocumentChunkWriter::keyStringColumn,
                                &DocumentChunkWriter::objectColumns,  &DocumentChunkWriter::keyAndIdColumns,
                                &DocumentChunkWriter::opStateColumns, &DocumentChunkWriter::changeColumns};
        constexpr std::size_t kChangeJob = std::size(jobs) - 1;
        EncodedColumns encoded[std::size(jobs)];
        // A small document is done before the pool's threads would wake.
        constexpr std::size_t kParallelFromOps = 2048;
        runParallel(
            std::size(jobs), [&](std::size_t i) { (this->*jobs[i])(encoded[i]); },
            ops_.ops().size() >= kParallelFromOps);
        DocumentColumns columns;
        for (std::size_t i = 0; i < std::size(jobs); ++i)
            for (auto& [spec, data] : encoded[i])
                (i == kChangeJob ? columns.changes : columns.ops).add(spec, std::move(data));
        return columns;
    }

    // The change metadata: one row per change, in history order.
    void changeColumns(EncodedColumns& into) const {
        const auto& changes = history_.changes();
        if (changes.empty())
            return;
        UintEncoder actor, depCount;
        DeltaEncoder seq, maxOp, time, deps;
        StringEncoder message;
        ValueEncoder extra;
        for (const auto& c : changes) {
            actor.append(actors_.number(c.actor));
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
        const ColumnCompressor& out = changeCompressor_;
        out.add(into, changecol::kActor, actor.finish());
        out.add(into, changecol::kSeq, seq.finish());
        out.add(into, changecol::kMaxOp, maxOp.finish());
        out.add(into, changecol::kTime, time.finish());
        if (message.hasValues())
            out.add(into, changecol::kMessage, message.finish());
        out.add(into, changecol::kDepCount, depCount.finish());
        out.add(into, changecol::kDeps, deps.finish());
        out.add(into, changecol::kExtraMeta, extra.finishMeta());
        out.add(into, changecol::kExtraRaw, extra.finishRaw());
    }

    // Visits the ops that are saved, in document order, as
    // visit(object index, object, op index, op); returns how many there were.
    template <class Visit> std::size_t forEachSavedOp(Visit&& visit) const {
        std::size_t rows = 0;
        for (std::uint32_t objIdx : objectOrder_) {
            const detail::Object& object = ops_.object(objIdx);
            for (std::uint32_t opIdx : object.ops) {
                const detail::Op& op = ops_.op(opIdx);
                if (!pending_.contains(op.idCounter, op.idActor)) {
                    ++rows;
                    visit(objIdx, object, opIdx, op);
                }
            }
        }
        return rows;
    }

    void valueColumns(EncodedColumns& into) const {
        ValueEncoder value;
        // Untouched reserved memory costs nothing; growing this large column copies it. Values
        // of up to eight bytes are kept in the op, longer ones in the arena.
        value.reserveRaw(ops_.arena.bytesUsed() + ops_.ops().size() * detail::Op::kInlineValue);
        std::size_t rows = forEachSavedOp([&](std::uint32_t, const detail::Object&, std::uint32_t,
                                              const detail::Op& op) { value.append(op.value()); });
        if (rows == 0)
            return;
        opCompressor_.add(into, opcol::kValueMeta, value.finishMeta());
        opCompressor_.add(into, opcol::kValueRaw, value.finishRaw());
    }

    void keyStringColumn(EncodedColumns& into) const {
        StringEncoder keyString;
        // Every map op repeats its key: a guess from the ops' count rather than from the keys.
        keyString.reserve(ops_.arena.bytesUsed() + ops_.ops().size() * 16);
        std::size_t rows =
            forEachSavedOp([&](std::uint32_t, const detail::Object&, std::uint32_t, const detail::Op& op) {
                if (op.isMapOp())
                    keyString.append(ops_.keys[static_cast<std::uint32_t>(op.keyCounter)]);
                else
                    keyString.appendNull();
            });
        if (rows > 0 && keyString.hasValues())
            opCompressor_.add(into, opcol::kKeyString, keyString.finish());
    }

    void objectColumns(EncodedColumns& into) const {
        UintEncoder objActor, objCounter;
        std::size_t rows = forEachSavedOp(
            [&](std::uint32_t objIdx, const detail::Object& object, std::uint32_t, const detail::Op&) {
                if (objIdx == 0) {
                    objActor.appendNull();
                    objCounter.appendNull();
                } else {
                    objActor.append(actors_.number(object.id.actor));
                    objCounter.append(object.id.counter);
                }
            });
        if (rows > 0 && objActor.hasValues()) {
            opCompressor_.add(into, opcol::kObjActor, objActor.finish());
            opCompressor_.add(into, opcol::kObjCounter, objCounter.finish());
        }
    }

    // The element keys (map keys have their own column) and the op ids.
    void keyAndIdColumns(EncodedColumns& into) const {
        UintEncoder keyActor, idActor;
        DeltaEncoder keyCounter, idCounter;
        std::size_t rows =
            forEachSavedOp([&](std::uint32_t, const detail::Object&, std::uint32_t, const detail::Op& op) {
                if (op.isMapOp()) {
                    keyActor.appendNull();
                    keyCounter.appendNull();
                } else {
                    if (op.keyCounter == 0)
                        keyActor.appendNull();
                    else
                        keyActor.append(actors_.number(op.keyActor));
                    keyCounter.append(op.keyCounter);
                }
                idActor.append(actors_.number(op.idActor));
                idCounter.append(op.idCounter);
            });
        if (rows == 0)
            return;
        if (keyActor.hasValues())
            opCompressor_.add(into, opcol::kKeyActor, keyActor.finish());
        if (keyCounter.hasValues())
            opCompressor_.add(into, opcol::kKeyCounter, keyCounter.finish());
        opCompressor_.add(into, opcol::kIdActor, idActor.finish());
        opCompressor_.add(into, opcol::kIdCounter, idCounter.finish());
    }

    // What each op does and what became of it: insert, action, the saved successors, expand and
    // mark name.
    void opStateColumns(EncodedColumns& into) const {
        UintEncoder action, succCount, succActor;
        DeltaEncoder succCounter;
        StringEncoder markName;
        BooleanEncoder insert, expand;
        std::vector<Id> succ;
        std::size_t rows = forEachSavedOp(
            [&](std::uint32_t, const detail::Object&, std::uint32_t opIdx, const detail::Op& op) {
                insert.append(op.insert);
                action.append(op.action);
                ops_.successors(opIdx, succ);
                std::uint64_t n = 0;
                for (const Id& s : succ) {
                    if (pending_.contains(s.counter, s.actor))
                        continue;
                    ++n;
                    succActor.append(actors_.number(s.actor));
                    succCounter.append(s.counter);
                }
                succCount.append(n);
                expand.append(op.expand);
                if (op.hasMarkName)
                    markName.append(ops_.keys[ops_.markName(opIdx)]);
                else
                    markName.appendNull();
            });
        if (rows == 0)
            return;
        opCompressor_.add(into, opcol::kInsert, insert.finish());
        opCompressor_.add(into, opcol::kAction, action.finish());
        opCompressor_.add(into, opcol::kSuccCount, succCount.finish());
        opCompressor_.add(into, opcol::kSuccActor, succActor.finish());
        opCompressor_.add(into, opcol::kSuccCounter, succCounter.finish());
        if (expand.hasTrue())
            opCompressor_.add(into, opcol::kExpand, expand.finish());
        if (markName.hasValues())
            opCompressor_.add(into, opcol::kMarkName, markName.finish());
    }

    const detail::OpSet& ops_;
    const detail::History& history_;
    const detail::PendingRange pending_;
    const ColumnCompressor changeCompressor_;
    const ColumnCompressor opCompressor_;
    const DocumentActors actors_;
    const std::vector<std::uint32_t>& objectOrder_;
};

} // namespace

Bytes encodeDocumentChunk(const detail::OpSet& ops, const detail::History& history,
                          detail::PendingRange pending, std::size_t compressThreshold, SaveCache* cache) {
    std::unique_lock<std::mutex> cacheLock;
    if (cache && compressThreshold > 0)
        cacheLock = std::unique_lock(cache->mutex_, std::try_to_lock);
    std::span<ResumableDeflate> keptChangeColumns, keptOpColumns;
    if (cacheLock.owns_lock()) {
        keptChangeColumns = cache->changeColumns_;
        keptOpColumns = cache->opColumns_;
    }
    const DocumentChunkWriter writer(ops, history, pending,
                                     ColumnCompressor(kChangeColumns, keptChangeColumns, compressThreshold),
                                     ColumnCompressor(kOpColumns, keptOpColumns, compressThreshold));
    return writer.write();
}

} // namespace automerge::format
