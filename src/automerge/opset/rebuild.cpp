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

ChangeLayout layOutChanges(const OpSet& ops, std::span<const ChangeRecord> records, PendingRange pending) {
    const ActorTable& actors = ops.actors;
    ChangeLayout layout;
    codec::LargeVector<OpRef>& refs = layout.refs;
    codec::LargeVector<Delete>& deletes = layout.deletes;
    codec::LargeVector<Id>& predPool = layout.predPool;
    codec::reserveLarge(refs, ops.ops().size() + ops.ops().size() / 4);
    codec::reserveLarge(predPool, ops.ops().size());

    // Within one (object, key) group the ops are in ascending OpId order: each op's
    // predecessors are the earlier ops naming it as successor, and successors that are no op
    // of the group were deletes.
    std::vector<std::uint32_t> group;
    std::vector<Edge> edges;
    std::vector<Id> succ;
    auto idLess = [&](const Id& a, const Id& b) { return actors.less(a, b); };
    auto flushGroup = [&](std::uint32_t objIdx) {
        if (group.empty())
            return;
        edges.clear();
        for (std::uint32_t opIdx : group) {
            ops.successors(opIdx, succ);
            for (const Id& s : succ)
                if (!pending.contains(s.counter, s.actor))
                    edges.push_back({s, ops.op(opIdx).id()});
        }
        // Insertion sort for the usual small group (std::stable_sort allocates on every call).
        auto byTarget = [&](const Edge& a, const Edge& b) { return idLess(a.target, b.target); };
        if (edges.size() > 32)
            std::stable_sort(edges.begin(), edges.end(), byTarget);
        for (std::size_t i = 1; i < edges.size() && edges.size() <= 32; ++i) {
            Edge moving = edges[i];
            std::size_t j = i;
            for (; j > 0 && idLess(moving.target, edges[j - 1].target); --j)
                edges[j] = edges[j - 1];
            edges[j] = moving;
        }
        const Op& first = ops.op(group.front());
        std::uint32_t keyIdx = first.isMapOp() ? static_cast<std::uint32_t>(first.keyCounter) : kNone;
        Id elem = first.isMapOp() ? Id{} : (first.insert ? first.id() : first.elem());
        std::size_t e = 0;
        auto emitDeletesBefore = [&](const Id* limit) {
            while (e < edges.size() && (!limit || idLess(edges[e].target, *limit))) {
                Id target = edges[e].target;
                auto begin = static_cast<std::uint32_t>(predPool.size());
                for (; e < edges.size() && edges[e].target == target; ++e)
                    predPool.push_back(edges[e].pred);
                refs.push_back({target.counter, target.actor,
                                static_cast<std::uint32_t>(deletes.size()) | kDeleteBit, begin,
                                static_cast<std::uint32_t>(predPool.size()) - begin});
                deletes.push_back({objIdx, keyIdx, elem});
            }
        };
        for (std::uint32_t opIdx : group) {
            Id id = ops.op(opIdx).id();
            emitDeletesBefore(&id);
            auto begin = static_cast<std::uint32_t>(predPool.size());
            for (; e < edges.size() && edges[e].target == id; ++e)
                predPool.push_back(edges[e].pred);
            refs.push_back(
                {id.counter, id.actor, opIdx, begin, static_cast<std::uint32_t>(predPool.size()) - begin});
        }
        emitDeletesBefore(nullptr);
        group.clear();
    };

    for (std::uint32_t objIdx : ops.objectsInOrder()) {
        const Object& object = ops.object(objIdx);
        std::uint32_t groupKey = kNone;
        Id groupElem;
        for (std::uint32_t opIdx : object.ops) {
            const Op& op = ops.op(opIdx);
            if (pending.contains(op.idCounter, op.idActor))
                continue;
            std::uint32_t key = op.isMapOp() ? static_cast<std::uint32_t>(op.keyCounter) : kNone;
            Id elem = op.isMapOp() ? Id{} : (op.insert ? op.id() : op.elem());
            if (!group.empty() && (key != groupKey || !(elem == groupElem)))
                flushGroup(objIdx);
            groupKey = key;
            groupElem = elem;
            group.push_back(opIdx);
        }
        flushGroup(objIdx);
    }
    if (refs.size() >= kDeleteBit)
        throw Error("too many operations");

    // Each op belongs to the first change of its author whose max op is not below its counter;
    // the change's ops then fill [startOp, maxOp] exactly once each.
    // Per author, its changes and their max ops side by side (the search for an op's change
    // then reads a small dense array instead of a record per step), and an index of counter
    // ranges: bucket b holds the position of the first change whose max op reaches b << shift,
    // so the search only looks within one bucket.
    struct AuthorChanges {
        std::vector<std::uint32_t> changes;
        std::vector<std::uint64_t> maxOps;
        std::vector<std::uint32_t> buckets; // one more than there are buckets
        unsigned shift = 0;
    };
    std::vector<AuthorChanges> byAuthor(actors.size());
    {
        std::vector<std::uint32_t> changeCount(actors.size(), 0);
        for (const ChangeRecord& rec : records)
            if (rec.actor < actors.size()) // others fail below
                ++changeCount[rec.actor];
        for (std::size_t a = 0; a < actors.size(); ++a) {
            byAuthor[a].changes.reserve(changeCount[a]);
            byAuthor[a].maxOps.reserve(changeCount[a]);
        }
    }
    // Counters a change may hold: from `low` to its max op.
    struct Range {
        std::uint64_t low;
        std::uint64_t maxOp;
    };
    codec::LargeVector<Range> ranges(records.size());
    std::vector<std::uint64_t> actorMaxOp(actors.size(), 0);
    for (std::uint32_t c = 0; c < records.size(); ++c) {
        const ChangeRecord& rec = records[c];
        if (rec.actor >= actors.size())
            throw Error("change by an unknown actor");
        std::uint64_t lo = 1;
        for (std::uint32_t d : rec.deps) {
            if (d >= c)
                throw Error("change depends on a change that comes after it");
            lo = std::max(lo, ranges[d].maxOp + 1);
        }
        if (rec.maxOp < actorMaxOp[rec.actor])
            throw Error("changes out of order: max op decreases");
        // A change never reuses the counters of its author's earlier changes.
        lo = std::max(lo, actorMaxOp[rec.actor] + 1);
        actorMaxOp[rec.actor] = rec.maxOp;
        ranges[c] = {lo, rec.maxOp};
        byAuthor[rec.actor].changes.push_back(c);
        byAuthor[rec.actor].maxOps.push_back(rec.maxOp);
    }
    for (AuthorChanges& a : byAuthor) {
        if (a.maxOps.empty())
            continue;
        // About as many buckets as changes.
        const std::uint64_t last = a.maxOps.back();
        while ((last >> a.shift) + 1 > a.maxOps.size())
            ++a.shift;
        const std::uint64_t bucketCount = (last >> a.shift) + 1;
        a.buckets.resize(bucketCount + 1);
        std::uint32_t i = 0;
        for (std::uint64_t b = 0; b <= bucketCount; ++b) {
            while (i < a.maxOps.size() && a.maxOps[i] < (b << a.shift))
                ++i;
            a.buckets[b] = i;
        }
    }
    codec::LargeVector<std::uint32_t> changeOfRef(refs.size());
    codec::LargeVector<std::uint32_t>& count = layout.count;
    count.assign(records.size() + 1, 0);
    // Neighbouring refs mostly belong to one change (an object's ops are usually made together),
    // so the last match is tried before searching.
    std::uint32_t lastActor = kNone;
    std::uint32_t lastChange = 0;
    for (std::size_t r = 0; r < refs.size(); ++r) {
        const std::uint64_t counter = refs[r].counter;
        const std::uint32_t actor = refs[r].actor;
        std::uint32_t c;
        if (actor == lastActor && counter >= ranges[lastChange].low && counter <= ranges[lastChange].maxOp) {
            c = lastChange;
        } else {
            const AuthorChanges& a = byAuthor[actor];
            const std::uint64_t b = counter >> a.shift;
            if (a.maxOps.empty() || b + 1 >= a.buckets.size())
                throw Error("operations that belong to no change");
            const auto first = a.maxOps.begin() + a.buckets[b];
            const auto at = std::lower_bound(first, a.maxOps.begin() + a.buckets[b + 1], counter);
            if (at == a.maxOps.end())
                throw Error("operations that belong to no change");
            c = a.changes[static_cast<std::size_t>(at - a.maxOps.begin())];
            if (counter < ranges[c].low)
                throw Error("operations that belong to no change");
            lastActor = actor;
            lastChange = c;
        }
        changeOfRef[r] = c;
        ++count[c];
    }
    codec::LargeVector<std::uint32_t>& offset = layout.offset;
    offset.assign(records.size() + 1, 0);
    for (std::size_t c = 0; c < records.size(); ++c)
        offset[c + 1] = offset[c] + count[c];
    codec::LargeVector<std::uint32_t>& slots = layout.slots;
    slots.assign(refs.size(), kNone);
    for (std::size_t r = 0; r < refs.size(); ++r) {
        std::uint32_t c = changeOfRef[r];
        std::uint64_t startOp = ranges[c].maxOp + 1 - count[c];
        if (refs[r].counter < startOp)
            throw Error("operations of a change are missing");
        std::uint32_t& slot = slots[offset[c] + (refs[r].counter - startOp)];
        if (slot != kNone)
            throw Error("two operations with the same id");
        slot = static_cast<std::uint32_t>(r);
    }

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

ChangeRebuilder::ChangeRebuilder(const OpSet& ops, std::span<const ChangeRecord> records, PendingRange pending)
    : ops_(ops), records_(records), layout_(std::make_unique<ChangeLayout>(layOutChanges(ops, records, pending))) {}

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
