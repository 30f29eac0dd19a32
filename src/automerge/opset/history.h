#pragma once

// The changes a document holds, in the order they were added, with their dependency graph.

#include "automerge/codec/bytes.h"
#include "automerge/opset/ids.h"
#include "automerge/types.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace automerge::detail {

struct ChangeRecord {
    ChangeHash hash;
    std::uint32_t actor = 0; // op set actor number
    std::uint64_t seq = 0;
    std::uint64_t startOp = 0;
    std::uint64_t maxOp = 0;
    std::int64_t time = 0;
    std::optional<std::string> message;
    std::vector<std::uint32_t> deps; // indexes of earlier records, in the change's dependency order
    codec::Bytes extra;
    std::uint64_t numOps() const { return maxOp + 1 - startOp; }
};

struct ChangeHashHasher {
    std::size_t operator()(const ChangeHash& h) const noexcept {
        std::size_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | h.bytes[i];
        return v;
    }
};

// Operations of the local actor from `fromCounter` on are not yet part of any change.
struct PendingRange {
    std::uint32_t actor = kNone;
    std::uint64_t fromCounter = 0;
    bool contains(std::uint64_t counter, std::uint32_t a) const {
        return a == actor && counter >= fromCounter;
    }
};

class History {
public:
    const std::vector<ChangeRecord>& changes() const { return changes_; }
    std::size_t size() const { return changes_.size(); }
    std::uint32_t find(const ChangeHash& hash) const;
    bool contains(const ChangeHash& hash) const { return find(hash) != kNone; }

    // Adds a change whose dependencies are all present. Checks that the author's sequence
    // numbers and operation counters only go up; throws Error otherwise.
    void add(ChangeRecord record);
    // Adds a whole list (a loaded document's changes) to an empty history, checked as add() does.
    void adopt(std::vector<ChangeRecord> records);
    void reserve(std::size_t n) {
        changes_.reserve(n);
        reserveIndex(n);
    }

    std::uint64_t lastSeq(std::uint32_t actor) const { return actor < lastSeq_.size() ? lastSeq_[actor] : 0; }
    std::uint64_t lastMaxOp(std::uint32_t actor) const {
        return actor < lastMaxOp_.size() ? lastMaxOp_[actor] : 0;
    }
    std::uint64_t maxOp() const { return maxOp_; }
    // Index of the actor's latest change, or kNone.
    std::uint32_t lastChange(std::uint32_t actor) const {
        return actor < lastChange_.size() ? lastChange_[actor] : kNone;
    }

    // Indexes of the changes nobody depends on, ascending by hash.
    std::vector<std::uint32_t> headIndexes() const;
    std::vector<ChangeHash> heads() const;

private:
    // Checks and indexes changes_[idx].
    void record(std::uint32_t idx);
    void reserveIndex(std::size_t n);

    std::vector<ChangeRecord> changes_;
    // Hash -> change index, open addressing over change indexes (the hashes are in changes_):
    // 4 bytes a slot instead of a node per change.
    std::vector<std::uint32_t> index_;
    std::size_t indexed_ = 0;
    std::vector<std::uint64_t> lastSeq_;
    std::vector<std::uint64_t> lastMaxOp_;
    std::vector<std::uint32_t> lastChange_;
    std::vector<std::uint32_t> heads_;
    std::uint64_t maxOp_ = 0;
};

} // namespace automerge::detail
