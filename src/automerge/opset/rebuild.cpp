#include "automerge/opset/rebuild.h"

#include "automerge/error.h"

#include <algorithm>

namespace automerge::detail {

namespace {

// A delete recreated from successor lists that name no stored op.
struct Delete {
    std::uint32_t obj;
    std::uint32_t keyIdx; // map key, or kNone on sequences
    Id elem;
};

// One operation of some change: a stored op, or a recreated delete.
struct OpRef {
    std::uint64_t counter;
    std::uint32_t actor;
    std::uint32_t index; // op index, or delete index with kDeleteBit
    std::uint32_t predBegin;
    std::uint32_t predCount;
};

constexpr std::uint32_t kDeleteBit = 0x80000000u;

struct Edge {
    Id target; // the successor
    Id pred;   // the op it overwrote
};

} // namespace

// What every change is made of: its ops (and recreated deletes) in counter order, with their
// predecessors.
struct ChangeLayout {
    codec::LargeVector<OpRef> refs;
    codec::LargeVector<Delete> deletes;
    codec::LargeVector<Id> predPool;
    codec::LargeVector<std::uint32_t> count;  // ops per change
    codec::LargeVector<std::uint32_t> offset; // into slots, per change
    codec::LargeVector<std::uint32_t> slots;  // refs, change by change in counter order
};

namespace {

// The map key of an op's group, or kNone on sequences.
std::uint32_t groupKeyOf(const Op& op) {
    return op.isMapOp() ? static_cast<std::uint32_t>(op.keyCounter) : kNone;
}

// The list element of an op's group: the element an insert creates, the one other ops name.
Id groupElementOf(const Op& op) {
    return op.isMapOp() ? Id{} : (op.insert ? op.id() : op.elem());
}

// Lays out every saved op as a ref with its predecessors, and recreates the deletes, group by
// group: a group is the ops of one object on one key (map key or list element). Within a group
// the ops are in ascending OpId order: each op's predecessors are the earlier ops naming it as
// successor, and successors that are no op of the group were deletes.
class OpRefCollector {
public:
    OpRefCollector(const OpSet& ops, PendingRange pending, ChangeLayout& layout)
        : ops_(ops), actors_(ops.actors), pending_(pending), refs_(layout.refs), deletes_(layout.deletes),
          predPool_(layout.predPool) {
        codec::reserveLarge(refs_, ops.ops().size() + ops.ops().size() / 4);
        codec::reserveLarge(predPool_, ops.ops().size());
    }

    void collect() {
        for (std::uint32_t objIdx : ops_.objectsInOrder()) {
            const Object& object = ops_.object(objIdx);
            std::uint32_t groupKey = kNone;
            Id groupElem;
            for (std::uint32_t opIdx : object.ops) {
                const Op& op = ops_.op(opIdx);
                if (pending_.contains(op.idCounter, op.idActor))
                    continue;
                std::uint32_t key = groupKeyOf(op);
                Id elem = groupElementOf(op);
                if (!group_.empty() && (key != groupKey || !(elem == groupElem)))
                    addGroup(objIdx);
                groupKey = key;
                groupElem = elem;
                group_.push_back(opIdx);
            }
            addGroup(objIdx);
        }
        if (refs_.size() >= kDeleteBit)
            throw Error("too many operations");
    }

private:
    // The refs of the group's ops and of the deletes among them, in OpId order.
    void addGroup(std::uint32_t objIdx) {
        if (group_.empty())
            return;
        collectEdges();
        sortEdgesByTarget();
        const Op& first = ops_.op(group_.front());
        const Delete del{objIdx, groupKeyOf(first), groupElementOf(first)};
        std::size_t e = 0;
        for (std::uint32_t opIdx : group_) {
            Id id = ops_.op(opIdx).id();
            addDeletesBefore(&id, del, e);
            const std::uint32_t begin = takePredecessors(id, e);
            refs_.push_back({id.counter, id.actor, opIdx, begin, predCountFrom(begin)});
        }
        addDeletesBefore(nullptr, del, e);
        group_.clear();
    }

    // Every saved successor of the group's ops, with the op it overwrote.
    void collectEdges() {
        edges_.clear();
        for (std::uint32_t opIdx : group_) {
            ops_.successors(opIdx, succ_);
            for (const Id& s : succ_)
                if (!pending_.contains(s.counter, s.actor))
                    edges_.push_back({s, ops_.op(opIdx).id()});
        }
    }

    // By target, edges of one target in the order they were found. Insertion sort for the usual
    // small group (std::stable_sort allocates on every call).
    void sortEdgesByTarget() {
        auto byTarget = [&](const Edge& a, const Edge& b) { return actors_.less(a.target, b.target); };
        if (edges_.size() > 32) {
            std::stable_sort(edges_.begin(), edges_.end(), byTarget);
            return;
        }
        for (std::size_t i = 1; i < edges_.size(); ++i) {
            Edge moving = edges_[i];
            std::size_t j = i;
            for (; j > 0 && byTarget(moving, edges_[j - 1]); --j)
                edges_[j] = edges_[j - 1];
            edges_[j] = moving;
        }
    }

    // A delete for each target of the edges from `e` on that comes before `limit` (all of them
    // without one): targets that are no op of the group.
    void addDeletesBefore(const Id* limit, const Delete& del, std::size_t& e) {
        while (e < edges_.size() && (!limit || actors_.less(edges_[e].target, *limit))) {
            Id target = edges_[e].target;
            const std::uint32_t begin = takePredecessors(target, e);
            refs_.push_back({target.counter, target.actor,
                             static_cast<std::uint32_t>(deletes_.size()) | kDeleteBit, begin,
                             predCountFrom(begin)});
            deletes_.push_back(del);
        }
    }

    // Moves the predecessors of `target` (the edges from `e` on that name it) into the pool;
    // returns where they begin there. Inlined: it runs for every op.
    [[gnu::always_inline]] std::uint32_t takePredecessors(const Id& target, std::size_t& e) {
        auto begin = static_cast<std::uint32_t>(predPool_.size());
        for (; e < edges_.size() && edges_[e].target == target; ++e)
            predPool_.push_back(edges_[e].pred);
        return begin;
    }

    std::uint32_t predCountFrom(std::uint32_t begin) const {
        return static_cast<std::uint32_t>(predPool_.size()) - begin;
    }

    const OpSet& ops_;
    const ActorTable& actors_;
    const PendingRange pending_;
    codec::LargeVector<OpRef>& refs_;
    codec::LargeVector<Delete>& deletes_;
    codec::LargeVector<Id>& predPool_;
    // Reused from group to group.
    std::vector<std::uint32_t> group_;
    std::vector<Edge> edges_;
    std::vector<Id> succ_;
};

// Counters a change may hold: from `low` to its max op.
struct CounterRange {
    std::uint64_t low;
    std::uint64_t maxOp;
};

// One author's changes and their max ops side by side (the search for an op's change then reads
// a small dense array instead of a record per step), and an index of counter ranges: bucket b
// holds the position of the first change whose max op reaches b << shift, so the search only
// looks within one bucket.
struct AuthorChanges {
    std::vector<std::uint32_t> changes;
    std::vector<std::uint64_t> maxOps;
    std::vector<std::uint32_t> buckets; // one more than there are buckets
    unsigned shift = 0;

    void indexCounters() {
        if (maxOps.empty())
            return;
        // About as many buckets as changes.
        const std::uint64_t last = maxOps.back();
        while ((last >> shift) + 1 > maxOps.size())
            ++shift;
        const std::uint64_t bucketCount = (last >> shift) + 1;
        buckets.resize(bucketCount + 1);
        std::uint32_t i = 0;
        for (std::uint64_t b = 0; b <= bucketCount; ++b) {
            while (i < maxOps.size() && maxOps[i] < (b << shift))
                ++i;
            buckets[b] = i;
        }
    }
};

// Which change holds an op: each op belongs to the first change of its author whose max op is
// not below its counter; the change's ops then fill [startOp, maxOp] exactly once each.
class ChangeIndex {
public:
    // Checks that every change has a known author, depends only on earlier changes and that its
    // author's max ops never decrease.
    ChangeIndex(std::size_t actorCount, std::span<const ChangeRecord> records)
        : ranges_(records.size()), byAuthor_(actorCount) {
        reserveAuthors(records);
        addChanges(records);
        for (AuthorChanges& a : byAuthor_)
            a.indexCounters();
    }

    std::size_t changeCount() const { return ranges_.size(); }
    const CounterRange& range(std::uint32_t c) const { return ranges_[c]; }

    // The change that holds an op (throws Error when none does).
    std::uint32_t findChange(std::uint64_t counter, std::uint32_t actor) const {
        const AuthorChanges& a = byAuthor_[actor];
        const std::uint64_t b = counter >> a.shift;
        if (a.maxOps.empty() || b + 1 >= a.buckets.size())
            throw Error("operations that belong to no change");
        const auto first = a.maxOps.begin() + a.buckets[b];
        const auto at = std::lower_bound(first, a.maxOps.begin() + a.buckets[b + 1], counter);
        if (at == a.maxOps.end())
            throw Error("operations that belong to no change");
        const std::uint32_t c = a.changes[static_cast<std::size_t>(at - a.maxOps.begin())];
        if (counter < ranges_[c].low)
            throw Error("operations that belong to no change");
        return c;
    }

private:
    void reserveAuthors(std::span<const ChangeRecord> records) {
        std::vector<std::uint32_t> changeCount(byAuthor_.size(), 0);
        for (const ChangeRecord& rec : records)
            if (rec.actor < byAuthor_.size()) // others fail in addChanges()
                ++changeCount[rec.actor];
        for (std::size_t a = 0; a < byAuthor_.size(); ++a) {
            byAuthor_[a].changes.reserve(changeCount[a]);
            byAuthor_[a].maxOps.reserve(changeCount[a]);
        }
    }

    void addChanges(std::span<const ChangeRecord> records) {
        std::vector<std::uint64_t> actorMaxOp(byAuthor_.size(), 0);
        for (std::uint32_t c = 0; c < records.size(); ++c) {
            const ChangeRecord& rec = records[c];
            if (rec.actor >= byAuthor_.size())
                throw Error("change by an unknown actor");
            std::uint64_t lo = 1;
            for (std::uint32_t d : rec.deps) {
                if (d >= c)
                    throw Error("change depends on a change that comes after it");
                lo = std::max(lo, ranges_[d].maxOp + 1);
            }
            if (rec.maxOp < actorMaxOp[rec.actor])
                throw Error("changes out of order: max op decreases");
            // A change never reuses the counters of its author's earlier changes.
            lo = std::max(lo, actorMaxOp[rec.actor] + 1);
            actorMaxOp[rec.actor] = rec.maxOp;
            ranges_[c] = {lo, rec.maxOp};
            byAuthor_[rec.actor].changes.push_back(c);
            byAuthor_[rec.actor].maxOps.push_back(rec.maxOp);
        }
    }

    codec::LargeVector<CounterRange> ranges_; // by change
    std::vector<AuthorChanges> byAuthor_;
};

// The change of each ref; each change's number of refs into `count`.
codec::LargeVector<std::uint32_t> assignRefsToChanges(const ChangeIndex& index,
                                                      const codec::LargeVector<OpRef>& refs,
                                                      codec::LargeVector<std::uint32_t>& count) {
    codec::LargeVector<std::uint32_t> changeOfRef(refs.size());
    count.assign(index.changeCount() + 1, 0);
    // Neighbouring refs mostly belong to one change (an object's ops are usually made together),
    // so the last match is tried before searching.
    std::uint32_t lastActor = kNone;
    std::uint32_t lastChange = 0;
    for (std::size_t r = 0; r < refs.size(); ++r) {
        const std::uint64_t counter = refs[r].counter;
        const std::uint32_t actor = refs[r].actor;
        std::uint32_t c;
        if (actor == lastActor && counter >= index.range(lastChange).low &&
            counter <= index.range(lastChange).maxOp) {
            c = lastChange;
        } else {
            c = index.findChange(counter, actor);
            lastActor = actor;
            lastChange = c;
        }
        changeOfRef[r] = c;
        ++count[c];
    }
    return changeOfRef;
}

// Each change's refs in counter order, from its start op on: offset and slots of the layout.
// Checks that each counter of a change has exactly one op.
void placeRefsInCounterOrder(const ChangeIndex& index, const codec::LargeVector<std::uint32_t>& changeOfRef,
                             ChangeLayout& layout) {
    const codec::LargeVector<OpRef>& refs = layout.refs;
    const codec::LargeVector<std::uint32_t>& count = layout.count;
    codec::LargeVector<std::uint32_t>& offset = layout.offset;
    codec::LargeVector<std::uint32_t>& slots = layout.slots;
    const std::size_t changeCount = index.changeCount();
    offset.assign(changeCount + 1, 0);
    for (std::size_t c = 0; c < changeCount; ++c)
        offset[c + 1] = offset[c] + count[c];
    slots.assign(refs.size(), kNone);
    for (std::size_t r = 0; r < refs.size(); ++r) {
        std::uint32_t c = changeOfRef[r];
        std::uint64_t startOp = index.range(c).maxOp + 1 - count[c];
        if (refs[r].counter < startOp)
            throw Error("operations of a change are missing");
        std::uint32_t& slot = slots[offset[c] + (refs[r].counter - startOp)];
        if (slot != kNone)
            throw Error("two operations with the same id");
        slot = static_cast<std::uint32_t>(r);
    }
}

ChangeLayout layOutChanges(const OpSet& ops, std::span<const ChangeRecord> records, PendingRange pending) {
    ChangeLayout layout;
    OpRefCollector(ops, pending, layout).collect();
    const ChangeIndex index(ops.actors.size(), records);
    const codec::LargeVector<std::uint32_t> changeOfRef =
        assignRefsToChanges(index, layout.refs, layout.count);
    placeRefsInCounterOrder(index, changeOfRef, layout);
    return layout;
}

void buildChange(const OpSet& ops, const ChangeLayout& layout, std::span<const ChangeRecord> records,
                 std::uint32_t c, ChangeData& change) {
    const auto& [refs, deletes, predPool, count, offset, slots] = layout;
    const ChangeRecord& rec = records[c];
    change.actorList = &ops.actors.list();
    change.author = rec.actor;
    change.seq = rec.seq;
    change.startOp = rec.maxOp + 1 - count[c];
    change.time = rec.time;
    change.message = rec.message.get();
    change.deps.clear();
    change.extra = rec.extra;
    change.ops.clear();
    change.preds.clear();
    for (std::uint32_t s = offset[c]; s < offset[c + 1]; ++s) {
        const OpRef& ref = refs[slots[s]];
        ChangeOp cop;
        cop.predBegin = static_cast<std::uint32_t>(change.preds.size());
        cop.predCount = ref.predCount;
        change.preds.insert(change.preds.end(), predPool.begin() + ref.predBegin,
                            predPool.begin() + ref.predBegin + ref.predCount);
        if (ref.index & kDeleteBit) {
            const Delete& del = deletes[ref.index & ~kDeleteBit];
            cop.obj = ops.object(del.obj).id;
            cop.action = kDelete;
            cop.isMapKey = del.keyIdx != kNone;
            if (cop.isMapKey)
                cop.mapKey = ops.keys[del.keyIdx];
            else
                cop.elem = del.elem;
        } else {
            const Op& op = ops.op(ref.index);
            cop.obj = ops.object(op.obj).id;
            cop.isMapKey = op.isMapOp();
            if (cop.isMapKey)
                cop.mapKey = ops.keys[static_cast<std::uint32_t>(op.keyCounter)];
            else
                cop.elem = op.elem();
            cop.insert = op.insert;
            cop.action = op.action;
            cop.value = op.value();
            cop.expand = op.expand;
            if (op.hasMarkName) {
                cop.hasMarkName = true;
                cop.markName = ops.keys[ops.markName(ref.index)];
            }
        }
        change.ops.push_back(cop);
    }
}

} // namespace

ChangeRebuilder::ChangeRebuilder(const OpSet& ops, std::span<const ChangeRecord> records,
                                 PendingRange pending)
    : ops_(ops), records_(records),
      layout_(std::make_unique<ChangeLayout>(layOutChanges(ops, records, pending))) {}

ChangeRebuilder::~ChangeRebuilder() = default;

void ChangeRebuilder::build(std::uint32_t c, ChangeData& change) const {
    buildChange(ops_, *layout_, records_, c, change);
}

void rebuildChanges(const OpSet& ops, std::span<const ChangeRecord> records, PendingRange pending,
                    const std::vector<bool>* wanted,
                    const std::function<void(std::uint32_t, ChangeData&)>& fn) {
    ChangeRebuilder rebuilder(ops, records, pending);
    ChangeData change;
    for (std::uint32_t c = 0; c < records.size(); ++c) {
        if (wanted && !(*wanted)[c])
            continue;
        rebuilder.build(c, change);
        fn(c, change);
    }
}

} // namespace automerge::detail
