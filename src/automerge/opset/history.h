#pragma once

// The changes a document holds, in the order they were added, with their dependency graph.

#include "automerge/codec/bytes.h"
#include "automerge/codec/huge_pages.h"
#include "automerge/opset/ids.h"
#include "automerge/types.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace automerge::detail {

// A change's dependencies: nearly always one or two, so those are kept in place and only
// longer lists (merges of many branches) take an allocation.
class DepList {
public:
    DepList() = default;
    DepList(const DepList& other) { assign(other.begin(), other.end()); }
    DepList(DepList&& other) noexcept : size_(other.size_), capacity_(other.capacity_), store_(other.store_) {
        other.size_ = 0;
        other.capacity_ = kInline;
    }
    DepList& operator=(const DepList& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    DepList& operator=(DepList&& other) noexcept {
        if (this != &other) {
            release();
            size_ = other.size_;
            capacity_ = other.capacity_;
            store_ = other.store_;
            other.size_ = 0;
            other.capacity_ = kInline;
        }
        return *this;
    }
    DepList& operator=(const std::vector<std::uint32_t>& v) {
        assign(v.data(), v.data() + v.size());
        return *this;
    }
    ~DepList() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint32_t* begin() const { return data(); }
    const std::uint32_t* end() const { return data() + size_; }
    std::uint32_t operator[](std::size_t i) const { return data()[i]; }
    void push_back(std::uint32_t v) {
        if (size_ == capacity_)
            grow(capacity_ * 2);
        data()[size_++] = v;
    }

private:
    static constexpr std::uint32_t kInline = 2;
    bool onHeap() const { return capacity_ > kInline; }
    std::uint32_t* data() { return onHeap() ? store_.heap : store_.local; }
    const std::uint32_t* data() const { return onHeap() ? store_.heap : store_.local; }
    void grow(std::uint32_t capacity) {
        auto* heap = new std::uint32_t[capacity];
        std::copy(begin(), end(), heap);
        release();
        store_.heap = heap;
        capacity_ = capacity;
    }
    void release() {
        if (onHeap())
            delete[] store_.heap;
        capacity_ = kInline;
    }
    void assign(const std::uint32_t* first, const std::uint32_t* last) {
        auto n = static_cast<std::uint32_t>(last - first);
        if (n > capacity_) {
            release();
            store_.heap = new std::uint32_t[n];
            capacity_ = n;
        }
        std::copy(first, last, data());
        size_ = n;
    }

    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = kInline;
    union {
        std::uint32_t local[kInline];
        std::uint32_t* heap;
    } store_{};
};

// A change's message, if it has one: most changes have none, so the record holds a pointer
// rather than a whole std::optional<std::string>.
class ChangeMessage {
public:
    ChangeMessage() = default;
    ChangeMessage(const ChangeMessage& other) { *this = other.get(); }
    ChangeMessage(ChangeMessage&&) noexcept = default;
    ChangeMessage& operator=(const ChangeMessage& other) {
        if (this != &other)
            *this = other.get();
        return *this;
    }
    ChangeMessage& operator=(ChangeMessage&&) noexcept = default;
    ChangeMessage& operator=(const std::optional<std::string>& m) {
        text_ = m ? std::make_unique<std::string>(*m) : nullptr;
        return *this;
    }

    explicit operator bool() const { return text_ != nullptr; }
    const std::string& operator*() const { return *text_; }
    std::optional<std::string> get() const {
        return text_ ? std::optional<std::string>(*text_) : std::nullopt;
    }

private:
    std::unique_ptr<std::string> text_;
};

struct ChangeRecord {
    ChangeHash hash;
    std::uint32_t actor = 0; // op set actor number
    std::uint64_t seq = 0;
    std::uint64_t startOp = 0;
    std::uint64_t maxOp = 0;
    std::int64_t time = 0;
    ChangeMessage message;
    DepList deps; // indexes of earlier records, in the change's dependency order
    codec::Bytes extra;
    std::uint64_t numOps() const { return maxOp + 1 - startOp; }
};

// A document's change records: hundreds of thousands in a long history.
using ChangeRecords = codec::LargeVector<ChangeRecord>;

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
    const ChangeRecords& changes() const { return changes_; }
    std::size_t size() const { return changes_.size(); }
    std::uint32_t find(const ChangeHash& hash) const;
    bool contains(const ChangeHash& hash) const { return find(hash) != kNone; }

    // Adds a change whose dependencies are all present. Checks that the author's sequence
    // numbers and operation counters only go up; throws Error otherwise.
    void add(ChangeRecord record);
    // Adds a whole list (a loaded document's changes) to an empty history, checked as add() does.
    void adopt(ChangeRecords records);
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

    ChangeRecords changes_;
    // Hash -> change index, open addressing over change indexes (the hashes are in changes_):
    // 4 bytes a slot instead of a node per change.
    codec::LargeVector<std::uint32_t> index_;
    std::size_t indexed_ = 0;
    std::vector<std::uint64_t> lastSeq_;
    std::vector<std::uint64_t> lastMaxOp_;
    std::vector<std::uint32_t> lastChange_;
    std::vector<std::uint32_t> heads_;
    std::uint64_t maxOp_ = 0;
};

} // namespace automerge::detail
