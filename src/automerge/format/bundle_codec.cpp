/*
 * Unpacks the body of a bundle, in which changes and their operations are stored as two sets of
 * columns, into separate changes with their hashes. The change columns are decoded first, because
 * the counters of the operations may have to be rebuilt from the op ranges of the changes. Each
 * operation is then handed to the change whose author and range match, and the change is encoded
 * again to compute its hash. One budget limits the entries of both tables, and inconsistent input
 * throws Error.
 */
#include "automerge/format/bundle_codec.h"

#include "automerge/codec/boolean.h"
#include "automerge/codec/chunk.h"
#include "automerge/codec/columns.h"
#include "automerge/codec/delta.h"
#include "automerge/codec/rle.h"
#include "automerge/codec/value_column.h"
#include "automerge/format/change_codec.h"

#include <algorithm>
#include <map>

namespace automerge::format {

using namespace codec;
using detail::ChangeOp;
using detail::Id;

namespace {

namespace bundlecol {
// The number alone does not identify a column: actor and sequence number both use 0 and differ by
// type.
inline constexpr ColumnSpec kActor{0, ColumnType::Actor};
inline constexpr ColumnSpec kSeq{0, ColumnType::Delta};
inline constexpr ColumnSpec kStartOp{1, ColumnType::Delta};
inline constexpr ColumnSpec kMaxOp{2, ColumnType::Delta};
inline constexpr ColumnSpec kTime{3, ColumnType::Delta};
inline constexpr ColumnSpec kMessage{4, ColumnType::String};
// The group column tells how many entries of the deps column, which has the same number, belong to
// each change.
inline constexpr ColumnSpec kDepCount{5, ColumnType::Group};
inline constexpr ColumnSpec kDeps{5, ColumnType::Delta};
// Here the group column gives a length in bytes, cut from the raw column of the same number.
inline constexpr ColumnSpec kExtraCount{6, ColumnType::Group};
inline constexpr ColumnSpec kExtra{6, ColumnType::ValueRaw};
} // namespace bundlecol

namespace bundleop {
inline constexpr ColumnSpec kObjActor{0, ColumnType::Actor};
inline constexpr ColumnSpec kObjCounter{0, ColumnType::Delta}; // a delta column here, unlike documents
// Either the op counters in row order (3.2) or, for the ops sorted by author and counter, the
// row each one is in (3.3 and later).
inline constexpr ColumnSpec kIdCounterInverse{11, ColumnType::Delta};
} // namespace bundleop

constexpr ColumnSpec kChangeColumns[] = {
    bundlecol::kActor,   bundlecol::kSeq,      bundlecol::kStartOp, bundlecol::kMaxOp,      bundlecol::kTime,
    bundlecol::kMessage, bundlecol::kDepCount, bundlecol::kDeps,    bundlecol::kExtraCount, bundlecol::kExtra,
};

// Both counter columns are listed because a bundle may use either; parseBundleBody refuses one in
// which both have data.
constexpr ColumnSpec kOpColumns[] = {
    bundleop::kObjActor,
    bundleop::kObjCounter,
    opcol::kKeyActor,
    opcol::kKeyCounter,
    opcol::kKeyString,
    opcol::kIdActor,
    opcol::kIdCounter,
    opcol::kInsert,
    opcol::kAction,
    opcol::kValueMeta,
    opcol::kValueRaw,
    opcol::kPredCount,
    opcol::kPredActor,
    opcol::kPredCounter,
    opcol::kExpand,
    opcol::kMarkName,
    bundleop::kIdCounterInverse,
};

// As for documents: runs let a few bytes stand for many rows; real bundles stay far below this.
constexpr std::uint64_t kMaxEntriesPerByte = 16;
constexpr std::size_t kMaxInflateRatio = 1100;

// One row of the change columns. A dependency is still a number here: below the number of changes
// it means a change of this bundle, above that an entry of the external hash list. message and
// extra are views of column data and do not own their bytes.
struct Meta {
    std::uint32_t actor = 0;
    std::uint64_t seq = 0;
    std::uint64_t startOp = 0;
    std::uint64_t maxOp = 0;
    std::int64_t time = 0;
    std::optional<std::string_view> message;
    std::vector<std::uint64_t> deps;
    ByteView extra;
};

// The predecessors stay beside the operation until its change is known; only then are they joined
// to that change's flat list and predBegin and predCount set.
struct OpRow {
    Id id;
    ChangeOp op;
    std::vector<Id> preds;
};

// Counts down over changes, dependencies, operations and predecessors together, so a long run in
// one column cannot make the decoder loop or allocate without bound.
class Budget {
public:
    explicit Budget(std::uint64_t n) : left_(n) {}
    void use() {
        if (left_ == 0)
            throw Error("bundle claims more rows than its size allows");
        --left_;
    }
    std::uint64_t left() const { return left_; }

private:
    std::uint64_t left_;
};

// A missing number is as invalid as one out of range. With 3 actors, 0 to 2 are accepted.
std::uint32_t actorIn(std::optional<std::uint64_t> a, std::size_t actorCount) {
    if (!a || *a >= actorCount)
        throw Error("invalid actor number in a bundle");
    return static_cast<std::uint32_t>(*a);
}

std::uint64_t counterIn(std::optional<std::uint64_t> c) {
    if (!c)
        throw Error("missing counter in a bundle");
    detail::checkCounter(*c);
    return *c;
}

std::vector<Meta> readChanges(const Columns& c, std::size_t actorCount, Budget& budget) {
    UintDecoder actor(c.get(bundlecol::kActor));
    DeltaDecoder seq(c.get(bundlecol::kSeq)), startOp(c.get(bundlecol::kStartOp)),
        maxOp(c.get(bundlecol::kMaxOp));
    DeltaDecoder time(c.get(bundlecol::kTime));
    StringDecoder message(c.get(bundlecol::kMessage));
    UintDecoder depCount(c.get(bundlecol::kDepCount));
    DeltaDecoder deps(c.get(bundlecol::kDeps));
    UintDecoder extraCount(c.get(bundlecol::kExtraCount));
    Reader extra(c.get(bundlecol::kExtra));
    std::vector<Meta> out;
    // The actor column decides how many changes there are; the other columns have to follow it.
    while (actor.hasMore()) {
        budget.use();
        Meta m;
        m.actor = actorIn(actor.next(), actorCount);
        auto s = seq.next(), so = startOp.next(), mo = maxOp.next();
        // A change without operations has a maxOp one below its startOp, so 7 with 6 is accepted
        // and 7 with 5 is not. Should the addition wrap to 0, the test still fails the row, since
        // startOp is at least 1.
        if (!s || !so || !mo || *s == 0 || *so == 0 || *mo + 1 < *so)
            throw Error("change in a bundle without sequence number or op range");
        m.seq = *s;
        m.startOp = *so;
        m.maxOp = *mo;
        detail::checkCounter(m.maxOp);
        // The decoder yields unsigned values; the cast restores times before 1970. A missing time
        // reads as 0.
        m.time = static_cast<std::int64_t>(time.next().value_or(0));
        m.message = message.next();
        std::uint64_t n = depCount.next().value_or(0);
        for (std::uint64_t i = 0; i < n; ++i) {
            // The count comes from the input, so each step is paid for before anything is stored.
            budget.use();
            auto d = deps.next();
            if (!d)
                throw Error("missing dependency in a bundle");
            m.deps.push_back(*d);
        }
        m.extra = extra.take(extraCount.next().value_or(0));
        out.push_back(std::move(m));
    }
    if (seq.hasMore() || startOp.hasMore() || maxOp.hasMore() || deps.hasMore() || !extra.atEnd())
        throw Error("bundle change columns have different lengths");
    return out;
}

// The op counters in row order, from whichever counter column the bundle has.
std::vector<std::uint64_t> rowCounters(const Columns& c, const std::vector<Meta>& changes,
                                       std::uint64_t rows) {
    std::vector<std::uint64_t> counters(rows, 0);
    if (!c.get(opcol::kIdCounter).empty()) {
        DeltaDecoder direct(c.get(opcol::kIdCounter));
        for (std::uint64_t r = 0; r < rows; ++r)
            counters[r] = counterIn(direct.next());
        if (direct.hasMore())
            throw Error("bundle op columns have different lengths");
        return counters;
    }
    // The ops of all changes, by author and then counter, and the row holding each.
    std::vector<const Meta*> byAuthor;
    for (const Meta& m : changes)
        byAuthor.push_back(&m);
    // The inverse column lists operations in this order. Within an author, seq puts earlier
    // changes first.
    std::stable_sort(byAuthor.begin(), byAuthor.end(), [](const Meta* a, const Meta* b) {
        return a->actor != b->actor ? a->actor < b->actor : a->seq < b->seq;
    });
    DeltaDecoder inverse(c.get(bundleop::kIdCounterInverse));
    std::vector<bool> filled(rows, false);
    for (const Meta* m : byAuthor) {
        // A change without operations runs zero times here. A huge maxOp does not loop for long,
        // because the inverse column runs out and the missing row throws.
        for (std::uint64_t counter = m->startOp; counter <= m->maxOp; ++counter) {
            auto row = inverse.next();
            // Each row may be filled once. For one author with operations 1 to 4 and the column 0,
            // 2, 1, 3, the rows end up with counters 1, 3, 2, 4.
            if (!row || *row >= rows || filled[*row])
                throw Error("invalid operation position in a bundle");
            filled[*row] = true;
            counters[*row] = counter;
        }
    }
    // A row left unfilled would keep counter 0, so the entries must cover the rows exactly.
    if (inverse.hasMore() || std::find(filled.begin(), filled.end(), false) != filled.end())
        throw Error("bundle op columns have different lengths");
    return counters;
}

std::vector<OpRow> readOps(const Columns& c, const std::vector<Meta>& changes, std::size_t actorCount,
                           Budget& budget) {
    UintDecoder objActor(c.get(bundleop::kObjActor)), keyActor(c.get(opcol::kKeyActor));
    DeltaDecoder objCounter(c.get(bundleop::kObjCounter)), keyCounter(c.get(opcol::kKeyCounter));
    StringDecoder keyString(c.get(opcol::kKeyString));
    UintDecoder idActor(c.get(opcol::kIdActor));
    BooleanDecoder insert(c.get(opcol::kInsert));
    UintDecoder action(c.get(opcol::kAction));
    ValueDecoder value(c.get(opcol::kValueMeta), c.get(opcol::kValueRaw));
    UintDecoder predCount(c.get(opcol::kPredCount)), predActor(c.get(opcol::kPredActor));
    DeltaDecoder predCounter(c.get(opcol::kPredCounter));
    BooleanDecoder expand(c.get(opcol::kExpand));
    StringDecoder markName(c.get(opcol::kMarkName));

    // The author column sets the number of rows. The remaining budget is passed along because
    // counters and out are sized from this number before the loop starts charging for rows.
    std::uint64_t rows = UintDecoder::count(c.get(opcol::kIdActor), budget.left());
    std::vector<std::uint64_t> counters = rowCounters(c, changes, rows);
    std::vector<OpRow> out;
    out.reserve(rows);
    for (std::uint64_t r = 0; r < rows; ++r) {
        budget.use();
        OpRow row;
        row.id = {counters[r], actorIn(idActor.next(), actorCount)};
        ChangeOp& op = row.op;
        auto oa = objActor.next();
        auto oc = objCounter.next();
        // Actor and counter must be both present or both absent. Absent means the root object, for
        // which op.obj keeps its default.
        if (oa.has_value() != oc.has_value() || (oc && *oc == 0))
            throw Error("invalid object id in a bundle");
        if (oc)
            op.obj = {counterIn(oc), actorIn(oa, actorCount)};
        auto ka = keyActor.next();
        auto kc = keyCounter.next();
        auto ks = keyString.next();
        if (ks) {
            if (ka || kc)
                throw Error("operation with both a map key and an element key");
            op.isMapKey = true;
            op.mapKey = *ks;
        } else if (kc) {
            // Counter 0 without an actor stands for the head of the sequence, and op.elem keeps
            // its default, as for a local insert at index 0. Other counters need an actor.
            if (*kc == 0) {
                if (ka)
                    throw Error("invalid element key in a bundle");
            } else {
                op.elem = {counterIn(kc), actorIn(ka, actorCount)};
            }
        } else {
            throw Error("operation without a key");
        }
        op.insert = insert.next();
        auto act = action.next();
        if (!act || *act > detail::kMark)
            throw Error("unknown action in a bundle");
        op.action = static_cast<std::uint8_t>(*act);
        op.value = value.next();
        std::uint64_t preds = predCount.next().value_or(0);
        for (std::uint64_t i = 0; i < preds; ++i) {
            budget.use();
            auto pc = predCounter.next();
            row.preds.push_back({counterIn(pc), actorIn(predActor.next(), actorCount)});
        }
        op.expand = expand.next();
        if (auto m = markName.next()) {
            op.hasMarkName = true;
            op.markName = *m;
        }
        out.push_back(std::move(row));
    }
    // A decoder with data left means the columns disagree about the number of rows, so the rows
    // already read cannot be relied on.
    if (objActor.hasMore() || objCounter.hasMore() || keyActor.hasMore() || keyCounter.hasMore() ||
        keyString.hasMore() || idActor.hasMore() || insert.hasMore() || action.hasMore() || value.hasMore() ||
        !value.rawExhausted() || predCount.hasMore() || predActor.hasMore() || predCounter.hasMore() ||
        expand.hasMore() || markName.hasMore())
        throw Error("bundle op columns have different lengths");
    return out;
}

} // namespace

Bundle parseBundleBody(ByteView body) {
    Reader r(body);
    std::uint64_t externalCount = r.uleb();
    // Each hash takes 32 bytes, so the count is checked against what is left before memory is
    // reserved. Dividing avoids the overflow that multiplying the count could cause. With 100
    // bytes left, at most 3 are accepted.
    if (externalCount > r.remaining() / 32)
        throw Error("not enough data");
    std::vector<ChangeHash> external(externalCount);
    for (ChangeHash& h : external) {
        ByteView b = r.take(32);
        std::copy(b.begin(), b.end(), h.bytes.begin());
    }
    std::uint64_t actorCount = r.uleb();
    // Each actor id needs at least its length prefix, so there cannot be more ids than bytes.
    if (actorCount > r.remaining())
        throw Error("not enough data");
    // Shared because each change keeps a plain pointer to this list; the returned Bundle holds it
    // too, which keeps those pointers valid.
    auto actors = std::make_shared<std::vector<ActorId>>();
    for (std::uint64_t i = 0; i < actorCount; ++i)
        actors->emplace_back(r.lengthPrefixed());

    // Caps the decompressed size in proportion to the input, counting small bodies as 1024 bytes.
    // A body of 2000 bytes may grow to 2,200,000.
    std::size_t inflateLimit = std::max<std::size_t>(body.size(), 1024) * kMaxInflateRatio;
    Columns changeColumns;
    changeColumns.load(Columns::readDirectory(r, kChangeColumns, true), r, inflateLimit);
    Columns opColumns;
    opColumns.load(Columns::readDirectory(r, kOpColumns, true), r, inflateLimit);
    if (!r.atEnd())
        throw Error("data left over after the bundle");
    if (!opColumns.get(opcol::kIdCounter).empty() && !opColumns.get(bundleop::kIdCounterInverse).empty())
        throw Error("bundle with two operation counter columns");

    // For 500 bytes of columns this allows 500 * 16 + 1024 = 9024 entries across both tables.
    Budget budget((changeColumns.totalBytes() + opColumns.totalBytes()) * kMaxEntriesPerByte + 1024);
    std::vector<Meta> metas = readChanges(changeColumns, actors->size(), budget);
    std::vector<OpRow> rows = readOps(opColumns, metas, actors->size(), budget);

    // Each op goes to the change of its author whose counter range holds it.
    std::map<std::pair<std::uint32_t, std::uint64_t>, std::size_t> byStart; // (author, start op) -> change
    for (std::size_t i = 0; i < metas.size(); ++i)
        if (!byStart.emplace(std::make_pair(metas[i].actor, metas[i].startOp), i).second)
            throw Error("two changes in a bundle with the same op range");
    std::vector<std::vector<const OpRow*>> opsOf(metas.size());
    for (const OpRow& row : rows) {
        // upper_bound finds the first change starting after this operation, so the one before it
        // is the candidate. With changes of one author starting at 1 and 10, counter 7 steps back
        // from 10 to 1.
        auto it = byStart.upper_bound({row.id.actor, row.id.counter});
        if (it == byStart.begin())
            throw Error("operation in a bundle that belongs to no change");
        --it;
        const Meta& m = metas[it->second];
        // Stepping back can land on another author's change, or on one whose range ended before
        // this counter.
        if (it->first.first != row.id.actor || row.id.counter > m.maxOp)
            throw Error("operation in a bundle that belongs to no change");
        opsOf[it->second].push_back(&row);
    }

    Bundle out;
    out.actors = actors;
    out.changes.reserve(metas.size());
    for (std::size_t i = 0; i < metas.size(); ++i) {
        const Meta& m = metas[i];
        auto& ops = opsOf[i];
        std::sort(ops.begin(), ops.end(),
                  [](const OpRow* a, const OpRow* b) { return a->id.counter < b->id.counter; });
        if (ops.size() != m.maxOp + 1 - m.startOp)
            throw Error("operations of a change in a bundle are missing");
        // The right number of operations is not enough: for the range 5 to 7, counters 5, 5, 7
        // pass the size test and are caught here.
        for (std::size_t k = 0; k < ops.size(); ++k)
            if (ops[k]->id.counter != m.startOp + k)
                throw Error("operations of a change in a bundle are missing");
        BundledChange bc;
        detail::ChangeData& change = bc.change;
        change.actorList = actors.get();
        change.author = m.actor;
        change.seq = m.seq;
        change.startOp = m.startOp;
        change.time = m.time;
        if (m.message && !m.message->empty())
            change.message = std::string(*m.message);
        change.extra = m.extra;
        for (std::uint64_t d : m.deps) {
            // Only earlier changes can be referred to, as their hashes are already computed; a
            // change naming itself or a later one is refused. With 4 changes in the bundle, number
            // 5 means external[1].
            if (d < i)
                change.deps.push_back(out.changes[d].hash);
            else if (d >= metas.size() && d - metas.size() < external.size())
                change.deps.push_back(external[d - metas.size()]);
            else
                throw Error("invalid dependency in a bundle");
        }
        // The order of the dependencies affects the encoded bytes and so the hash, and the stored
        // numbers do not follow hash order.
        std::sort(change.deps.begin(), change.deps.end());
        for (const OpRow* row : ops) {
            ChangeOp op = row->op;
            op.predBegin = static_cast<std::uint32_t>(change.preds.size());
            op.predCount = static_cast<std::uint32_t>(row->preds.size());
            change.preds.insert(change.preds.end(), row->preds.begin(), row->preds.end());
            change.ops.push_back(op);
        }
        // Computed last, when all fields are set, and within the loop because later changes look
        // up this hash as a dependency.
        bc.hash.bytes = chunkHash(ChunkType::Change, encodeChangeBody(change));
        out.changes.push_back(std::move(bc));
    }
    return out;
}

} // namespace automerge::format
