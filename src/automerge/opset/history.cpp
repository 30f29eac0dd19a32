/*
 * Appends changes to a list and keeps the lookup state derived from it in step: a hash index,
 * per-actor counters and the current heads. Both ways in, one change or a whole list, end in
 * record(), which runs its checks before it indexes a change. Dependencies are positions in the
 * list, so a change must come after those it depends on.
 */
#include "automerge/opset/history.h"

#include "automerge/error.h"

#include <algorithm>

namespace automerge::detail {

void History::adopt(ChangeRecords records) {
    if (!changes_.empty()) {
        for (auto& r : records)
            add(std::move(r));
        return;
    }
    changes_ = std::move(records);
    reserveIndex(changes_.size());
    for (std::uint32_t i = 0; i < changes_.size(); ++i)
        record(i);
}

void History::add(ChangeRecord rec) {
    changes_.push_back(std::move(rec));
    // record() reads the change from changes_, so it has to be appended first; a rejected one is
    // taken off again before the error goes on.
    try {
        record(static_cast<std::uint32_t>(changes_.size() - 1));
    } catch (...) {
        changes_.pop_back();
        throw;
    }
}

void History::record(std::uint32_t idx) {
    const ChangeRecord& record = changes_[idx];
    for (std::uint32_t d : record.deps)
        if (d >= idx)
            throw Error("change depends on a change that comes after it");
    if (record.actor >= lastSeq_.size()) {
        lastSeq_.resize(record.actor + 1, 0);
        lastMaxOp_.resize(record.actor + 1, 0);
        lastChange_.resize(record.actor + 1, kNone);
    }
    if (record.seq != lastSeq_[record.actor] + 1)
        throw Error("changes out of order: expected sequence number " +
                    std::to_string(lastSeq_[record.actor] + 1) + ", found " + std::to_string(record.seq));
    // An empty change has maxOp == startOp - 1: with startOp 5, maxOp 4 passes as zero operations,
    // while 3 is rejected.
    if (record.startOp == 0 || record.maxOp + 1 < record.startOp ||
        (record.numOps() > 0 && record.startOp <= lastMaxOp_[record.actor]) ||
        record.maxOp < lastMaxOp_[record.actor])
        throw Error("change reuses operation counters");
    if (find(record.hash) != kNone)
        throw Error("duplicate change");
    // Growing re-enters only the first indexed_ changes, so this one is not yet in the table and
    // is placed by the probe below.
    reserveIndex(indexed_ + 1);
    std::size_t mask = index_.size() - 1;
    std::size_t slot = ChangeHashHasher{}(record.hash) & mask;
    while (index_[slot] != kNone)
        slot = (slot + 1) & mask;
    index_[slot] = idx;
    ++indexed_;
    lastSeq_[record.actor] = record.seq;
    lastMaxOp_[record.actor] = record.maxOp;
    lastChange_[record.actor] = idx;
    maxOp_ = std::max(maxOp_, record.maxOp);
    // A change stops being a head once another depends on it; the new one always becomes a head,
    // as nothing earlier can depend on it.
    std::erase_if(heads_, [&](std::uint32_t h) {
        return std::find(record.deps.begin(), record.deps.end(), h) != record.deps.end();
    });
    heads_.push_back(idx);
}

std::uint32_t History::find(const ChangeHash& hash) const {
    if (index_.empty())
        return kNone;
    std::size_t mask = index_.size() - 1;
    // Ends only because reserveIndex() keeps free slots in the table.
    for (std::size_t slot = ChangeHashHasher{}(hash)&mask;; slot = (slot + 1) & mask) {
        std::uint32_t idx = index_[slot];
        if (idx == kNone || changes_[idx].hash == hash)
            return idx;
    }
}

void History::reserveIndex(std::size_t n) {
    std::size_t want = 16;
    // Keeps the table at most three quarters full, with a power-of-two size for the masks: 12
    // changes fit 16 slots, 13 need 32.
    while (want * 3 < n * 4)
        want *= 2;
    if (want <= index_.size())
        return;
    index_.assign(want, kNone);
    std::size_t mask = want - 1;
    for (std::uint32_t i = 0; i < indexed_; ++i) {
        std::size_t slot = ChangeHashHasher{}(changes_[i].hash) & mask;
        while (index_[slot] != kNone)
            slot = (slot + 1) & mask;
        index_[slot] = i;
    }
}

std::vector<std::uint32_t> History::headIndexes() const {
    std::vector<std::uint32_t> out = heads_;
    // heads_ is in order of arrival; sorting by hash makes the result independent of it.
    std::sort(out.begin(), out.end(), [&](auto a, auto b) { return changes_[a].hash < changes_[b].hash; });
    return out;
}

std::vector<ChangeHash> History::heads() const {
    std::vector<ChangeHash> out;
    for (std::uint32_t i : headIndexes())
        out.push_back(changes_[i].hash);
    return out;
}

} // namespace automerge::detail
