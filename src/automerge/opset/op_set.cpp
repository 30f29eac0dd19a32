/*
 * Keeps a document's operations and answers where they stand, which are visible and what a counter
 * adds up to. Ops are stored in order of arrival and named by index; each object's list puts those
 * indexes in document order. A load goes through appendRow(), createObject() and addSuccessor(),
 * then through the passes that need all rows: recountCounterSuccessors(), adoptObjectOrder() and
 * checkMarkOrder(). An edit goes through apply(), which finds the predecessors and the position
 * before it stores the op and links it.
 */
#include "automerge/opset/op_set.h"

#include "automerge/error.h"

#include <algorithm>
#include <iterator>

namespace automerge::detail {

ObjType objTypeForAction(std::uint8_t action) {
    switch (action) {
    case kMakeList:
        return ObjType::List;
    case kMakeText:
        return ObjType::Text;
    case kMakeTable:
        return ObjType::Table;
    default:
        return ObjType::Map;
    }
}

namespace {

// Increments carry a signed int; other kinds add nothing rather than fail a read.
std::uint64_t incrementAmount(const codec::RawValue& v) {
    switch (v.code) {
    case codec::kInt:
    case codec::kCounter:
    case codec::kTimestamp:
        // Unsigned, so that sums wrap instead of overflowing. A negative amount still subtracts: 5
        // plus the unsigned form of -2 gives 3.
        return static_cast<std::uint64_t>(codec::decodeSigned(v));
    case codec::kUint:
        return codec::decodeUnsigned(v);
    default:
        return 0;
    }
}

} // namespace

OpSet::OpSet() {
    // The root takes index 0 with the default id and type Map. It is not in objectIndex_, which is
    // why findObject() answers counter 0 itself and the sorts below start at position 1.
    objects_.push_back(Object{});
}

std::uint32_t OpSet::findObject(Id id) const {
    if (id.counter == 0)
        return 0;
    return objectIndex_.find(id);
}

const std::vector<std::uint32_t>& OpSet::objectsInOrder() const {
    if (orderValid_)
        return order_;
    order_.resize(objects_.size());
    for (std::uint32_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    auto less = [&](std::uint32_t a, std::uint32_t b) { return actors.less(objects_[a].id, objects_[b].id); };
    // One pass to check the order spares the sort when objects were already created in ascending
    // id order.
    if (!std::is_sorted(order_.begin() + 1, order_.end(), less))
        std::sort(order_.begin() + 1, order_.end(), less);
    orderValid_ = true;
    return order_;
}

void OpSet::adoptObjectOrder(std::span<const std::uint32_t> withRows) {
    auto less = [&](std::uint32_t a, std::uint32_t b) { return actors.less(objects_[a].id, objects_[b].id); };
    // Each id must be strictly greater than the one before, so an object listed twice is turned
    // down as well. Returning early leaves the cached order as it was.
    for (std::size_t i = 1; i < withRows.size(); ++i)
        if (!less(withRows[i - 1], withRows[i]))
            return;
    std::vector<std::uint32_t> withoutRows;
    for (std::uint32_t i = 1; i < objects_.size(); ++i)
        if (objects_[i].ops.empty())
            withoutRows.push_back(i);
    // The root, the listed objects and those without ops must add up to all objects. With 5
    // objects, 2 listed and 1 empty, the sum is 4: an object with ops was not listed, and the
    // merge would lose it.
    if (1 + withRows.size() + withoutRows.size() != objects_.size())
        return;
    std::sort(withoutRows.begin(), withoutRows.end(), less);
    order_.clear();
    order_.reserve(objects_.size());
    order_.push_back(0);
    std::merge(withRows.begin(), withRows.end(), withoutRows.begin(), withoutRows.end(),
               std::back_inserter(order_), less);
    orderValid_ = true;
}

void OpSet::createObject(Id id, std::uint8_t action) {
    auto idx = static_cast<std::uint32_t>(objects_.size());
    // The index refuses a duplicate before objects_ changes, so the two stay in step.
    if (!objectIndex_.insert(id, idx))
        throw Error("two objects with the same id");
    objects_.push_back(Object{id, objTypeForAction(action), {}});
    // An order already built is kept sorted by inserting the new index in place; one not built yet
    // is left to objectsInOrder().
    if (orderValid_) {
        auto pos = std::lower_bound(order_.begin() + 1, order_.end(), id, [&](std::uint32_t o, const Id& v) {
            return actors.less(objects_[o].id, v);
        });
        order_.insert(pos, idx);
    }
}

void OpSet::successors(std::uint32_t opIdx, std::vector<Id>& out) const {
    out.clear();
    for (std::uint32_t s = ops_[opIdx].succHead; s != kNone; s = succ_[s].next)
        out.push_back({succ_[s].counter, succ_[s].actor});
    // The list is linked newest first, which is the order of arrival and not of ids, so it needs
    // sorting.
    if (out.size() > 1)
        std::sort(out.begin(), out.end(), [&](const Id& a, const Id& b) { return actors.less(a, b); });
}

// Puts the new node at the head of the op's list. Links are indexes into succ_, so they survive
// its growth. The flag is only ever set here, never cleared: one successor that is not an
// increment is enough to hide a counter.
void OpSet::addSuccessor(std::uint32_t opIdx, Id succ, bool isIncrement) {
    Op& op = ops_[opIdx];
    succ_.push_back({succ.counter, succ.actor, op.succHead});
    op.succHead = static_cast<std::uint32_t>(succ_.size() - 1);
    if (!isIncrement)
        op.nonIncSucc = true;
}

// Walks the successors and adds those that are stored increments: a start of 10 with increments 3
// and -1 gives 12. A delete has no op of its own, so it matches nothing and adds nothing. The
// search stays within the counter's own key or element, where findPred() requires an increment's
// predecessor to be.
std::int64_t OpSet::counterValue(std::uint32_t opIdx) const {
    const Op& op = ops_[opIdx];
    auto total = static_cast<std::uint64_t>(codec::decodeSigned(op.value()));
    if (!op.hasSuccessors())
        return static_cast<std::int64_t>(total);
    // The elem() of an insert is the element it was placed after, so the insert's own group has to
    // be looked up by its id.
    std::pair<std::size_t, std::size_t> range =
        op.isMapOp() ? keyRange(op.obj, keys[static_cast<std::uint32_t>(op.keyCounter)])
                     : elementRange(op.obj, op.insert ? op.id() : op.elem());
    const auto& v = objects_[op.obj].ops;
    for (std::uint32_t s = op.succHead; s != kNone; s = succ_[s].next) {
        for (std::size_t i = range.first; i < range.second; ++i) {
            const Op& inc = ops_[v[i]];
            if (inc.action == kIncrement && inc.idCounter == succ_[s].counter &&
                inc.idActor == succ_[s].actor) {
                total += incrementAmount(inc.value());
                break;
            }
        }
    }
    return static_cast<std::int64_t>(total);
}

// Needs all rows in place, since a successor is known to be an increment only by finding its row.
// If each successor has one, the flag is cleared and the counter stays visible. A successor that
// is a delete has no row, and one that is a set has the wrong action, so either sets the flag.
void OpSet::recountCounterSuccessors(std::span<const std::uint32_t> counters) {
    for (std::uint32_t idx : counters) {
        Op& op = ops_[idx];
        if (op.valueCode != codec::kCounter || op.action != kSet || !op.hasSuccessors())
            continue;
        std::pair<std::size_t, std::size_t> range =
            op.isMapOp() ? keyRange(op.obj, keys[static_cast<std::uint32_t>(op.keyCounter)])
                         : elementRange(op.obj, op.insert ? op.id() : op.elem());
        const auto& v = objects_[op.obj].ops;
        bool allIncrements = true;
        for (std::uint32_t s = op.succHead; s != kNone && allIncrements; s = succ_[s].next) {
            bool found = false;
            for (std::size_t i = range.first; i < range.second && !found; ++i) {
                const Op& inc = ops_[v[i]];
                found = inc.action == kIncrement && inc.idCounter == succ_[s].counter &&
                        inc.idActor == succ_[s].actor;
            }
            allIncrements = found;
        }
        op.nonIncSucc = !allIncrements;
    }
}

std::uint32_t OpSet::markName(std::uint32_t opIdx) const {
    auto it = markNames_.find(opIdx);
    return it == markNames_.end() ? kNone : it->second;
}

void OpSet::setMarkName(std::uint32_t opIdx, std::uint32_t nameIdx) {
    // checkMarkOrder() takes a mark with this flag for a begin and one without it for an end, so
    // the flag and the name are set together.
    ops_[opIdx].hasMarkName = true;
    markNames_[opIdx] = nameIdx;
}

// Two binary searches over ops sorted by key text; key numbers would not do, as they follow the
// order of interning. For keys a, b, b, d, looking up b gives {1, 3}. A missing c gives the empty
// range {3, 3}, which is where mapPosition() then places it.
std::pair<std::size_t, std::size_t> OpSet::keyRange(std::uint32_t obj, std::string_view key) const {
    const auto& v = objects_[obj].ops;
    auto keyOf = [&](std::uint32_t idx) { return keys[static_cast<std::uint32_t>(ops_[idx].keyCounter)]; };
    auto lo = std::partition_point(v.begin(), v.end(), [&](std::uint32_t idx) { return keyOf(idx) < key; });
    auto hi = std::partition_point(lo, v.end(), [&](std::uint32_t idx) { return keyOf(idx) == key; });
    return {static_cast<std::size_t>(lo - v.begin()), static_cast<std::size_t>(hi - v.begin())};
}

// Scans from the front for the element's insert, then extends to the next insert. For insert A,
// set, insert B, element A is {0, 2}. A missing element gives the empty range {n, n}, which
// callers test for.
std::pair<std::size_t, std::size_t> OpSet::elementRange(std::uint32_t obj, Id elem) const {
    const auto& v = objects_[obj].ops;
    std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Op& op = ops_[v[i]];
        if (op.insert && op.idCounter == elem.counter && op.idActor == elem.actor) {
            std::size_t end = i + 1;
            while (end < n && !ops_[v[end]].insert)
                ++end;
            return {i, end};
        }
    }
    return {n, n};
}

void OpSet::visibleElements(std::uint32_t obj, std::vector<std::pair<std::size_t, std::size_t>>& out) const {
    out.clear();
    const auto& v = objects_[obj].ops;
    std::size_t n = v.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t end = i + 1;
        while (end < n && !ops_[v[end]].insert)
            ++end;
        // One visible op is enough: an insert overwritten by a set has a successor and is hidden,
        // but the set still shows the element.
        bool anyVisible = false;
        for (std::size_t j = i; j < end && !anyVisible; ++j)
            anyVisible = visible(ops_[v[j]]);
        if (anyVisible && ops_[v[i]].insert)
            out.emplace_back(i, end);
        i = end;
    }
}

std::size_t OpSet::mapPosition(std::uint32_t obj, std::string_view key, Id id) const {
    auto [lo, hi] = keyRange(obj, key);
    const auto& v = objects_[obj].ops;
    while (lo < hi && actors.less(ops_[v[lo]].id(), id))
        ++lo;
    return lo;
}

// Starts at the front for the head, otherwise behind the whole group of the element, so that
// operations on that element stay next to its insert.
std::size_t OpSet::insertPosition(std::uint32_t obj, Id after, Id id) const {
    const auto& v = objects_[obj].ops;
    std::size_t i = 0;
    if (after.counter != 0) {
        auto [b, e] = elementRange(obj, after);
        if (b == e)
            throw Error("insert after an element that does not exist");
        i = e;
    }
    // Concurrent inserts after the same element with a greater id (and their subtrees) come first.
    while (i < v.size()) {
        const Op& x = ops_[v[i]];
        // With elements 5 and 3 both inserted after the same one, a new 4 passes 5 and stops at 3.
        // Ops that are not inserts are passed too, so no group is split. Passing a subtree relies
        // on an insert having a greater id than the element it follows.
        if (x.insert && actors.less(x.id(), id))
            break;
        ++i;
    }
    return i;
}

// Searches only the key or element the new op addresses, so a predecessor that exists elsewhere is
// refused like an unknown one.
std::uint32_t OpSet::findPred(std::uint32_t obj, const Op& newOp, Id pred) const {
    std::pair<std::size_t, std::size_t> range;
    if (newOp.isMapOp()) {
        range = keyRange(obj, keys[static_cast<std::uint32_t>(newOp.keyCounter)]);
    } else {
        if (newOp.insert)
            throw Error("insert operation with predecessors");
        range = elementRange(obj, newOp.elem());
    }
    const auto& v = objects_[obj].ops;
    for (std::size_t i = range.first; i < range.second; ++i)
        if (ops_[v[i]].idCounter == pred.counter && ops_[v[i]].idActor == pred.actor)
            return v[i];
    throw Error("operation overwrites an operation that does not exist");
}

// All ids passed in, those inside cop included, must use this set's actor numbers, and keyIdx must
// be an interned key for a map op. Ops of a change go in one by one in order, since a later one
// may address an object or element made by an earlier one.
void OpSet::apply(Id id, const ChangeOp& cop, std::span<const Id> preds, std::uint32_t keyIdx,
                  std::uint32_t markIdx) {
    std::uint32_t obj = findObject(cop.obj);
    if (obj == kNone)
        throw Error("operation on an object that does not exist");
    // Both true is a map key used on a list or text; both false is an element key used on a map or
    // table.
    if (cop.isMapKey == isSequence(obj))
        throw Error("operation key does not fit its object");
    // An action numbered above kMark needs this bound raised before it can be applied.
    if (cop.action > kMark)
        throw Error("unknown action " + std::to_string(cop.action));

    Op op;
    op.idCounter = id.counter;
    op.idActor = id.actor;
    op.obj = obj;
    if (cop.isMapKey) {
        op.keyActor = kMapKey;
        op.keyCounter = keyIdx;
    } else {
        op.keyActor = cop.elem.actor;
        op.keyCounter = cop.elem.counter;
        // Counter 0 stands for the head, which is a place to insert after and holds no value to
        // set or delete.
        if (cop.elem.counter == 0 && !cop.insert)
            throw Error("operation on the head of a sequence");
    }
    op.insert = cop.insert;
    op.action = cop.action;
    op.setValue(cop.value, arena);
    op.expand = cop.expand;
    op.hasMarkName = markIdx != kNone;

    // All predecessors are resolved before the first one is marked, so a bad one throws with no
    // successor added.
    std::vector<std::uint32_t> predIdx;
    predIdx.reserve(preds.size());
    for (const Id& p : preds)
        predIdx.push_back(findPred(obj, op, p));

    // A delete leaves no op behind, only its id as a successor. Passing false for isIncrement
    // hides counters as well.
    if (cop.action == kDelete) {
        if (preds.empty())
            throw Error("delete operation without predecessors");
        for (std::uint32_t p : predIdx)
            addSuccessor(p, id, false);
        return;
    }

    std::size_t pos;
    if (cop.isMapKey) {
        pos = mapPosition(obj, keys[keyIdx], id);
    } else if (cop.insert) {
        pos = insertPosition(obj, cop.elem, id);
    } else {
        auto [b, e] = elementRange(obj, cop.elem);
        if (b == e)
            throw Error("operation on an element that does not exist");
        // Skips the insert op, which must stay first in its group, then keeps ids ascending: among
        // ops 4 and 9, a new 6 goes between them.
        pos = b + 1;
        const auto& v = objects_[obj].ops;
        while (pos < e && actors.less(ops_[v[pos]].id(), id))
            ++pos;
    }
    auto idx = static_cast<std::uint32_t>(ops_.size());
    ops_.push_back(op);
    hasMarks_ = hasMarks_ || op.action == kMark;
    if (markIdx != kNone)
        markNames_[idx] = markIdx;
    objects_[obj].ops.insert(pos, idx);
    for (std::uint32_t p : predIdx)
        addSuccessor(p, id, cop.action == kIncrement);
    // The id of a make op is also the id of the object it creates, so later ops can address it.
    if (isMake(cop.action))
        createObject(id, cop.action);
}

// Compares the row only with the last one of its object, which is enough because each earlier row
// passed the same test. A row that fails throws before anything is stored.
std::uint32_t OpSet::appendRow(const Op& op) {
    Object& object = objects_[op.obj];
    bool seq = isSequence(op.obj);
    if (op.isMapOp() == seq)
        throw Error("operation key does not fit its object");
    if (!object.ops.empty()) {
        const Op& last = ops_[object.ops.back()];
        bool ordered;
        if (!seq) {
            std::string_view a = keys[static_cast<std::uint32_t>(last.keyCounter)];
            std::string_view b = keys[static_cast<std::uint32_t>(op.keyCounter)];
            ordered = a < b || (a == b && actors.less(last.id(), op.id()));
        } else if (op.insert) {
            ordered = true;
        } else {
            // Operations on an element follow its insert, in ascending OpId order.
            Id group = last.insert ? last.id() : last.elem();
            // The row must belong to the element the last row was on and have a greater id: after
            // insert 3 and an op 7 on it, an op 5 on 3 is refused.
            ordered = group == op.elem() && actors.less(last.id(), op.id());
        }
        if (!ordered)
            throw Error("operations out of order");
    } else if (seq && !op.insert) {
        // A sequence has to open with an insert, or its first ops would belong to no element.
        throw Error("operations out of order");
    }
    auto idx = static_cast<std::uint32_t>(ops_.size());
    ops_.push_back(op);
    hasMarks_ = hasMarks_ || op.action == kMark;
    object.ops.push_back(idx);
    return idx;
}

void OpSet::checkMarkOrder() const {
    if (!hasMarks_)
        return;
    auto text = [&](Id id) { return std::to_string(id.counter) + "@" + actors[id.actor].hex(); };
    for (std::uint32_t obj = 0; obj < objects_.size(); ++obj) {
        if (!isSequence(obj))
            continue;
        // A mark's end is the op right after its begin (same author, next counter).
        IdMap begins;
        // A begin can still follow later in the list, so ends met without one are held back until
        // all begins are known.
        std::vector<Id> endsBeforeBegin;
        for (std::uint32_t idx : objects_[obj].ops) {
            const Op& op = ops_[idx];
            if (op.action != kMark)
                continue;
            // A begin carries the name and an end does not. End 6 looks for begin 5 of the same
            // actor; an end with counter 1 has no counter before it to look for.
            if (op.hasMarkName)
                begins.insert(op.id(), idx);
            else if (op.idCounter > 1 && begins.find({op.idCounter - 1, op.idActor}) == kNone)
                endsBeforeBegin.push_back(op.id());
        }
        for (const Id& end : endsBeforeBegin) {
            Id begin{end.counter - 1, end.actor};
            // Found now but not when the end was met means the begin comes later. A begin that is
            // nowhere in this object raises no error here.
            if (begins.find(begin) != kNone)
                throw Error("invalid mark operation order: mark end " + text(end) +
                            " comes before its begin " + text(begin));
        }
    }
}

} // namespace automerge::detail
