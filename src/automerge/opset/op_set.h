#pragma once

// The in-memory operation set: every operation ever applied, grouped by object and kept in
// document order (maps: by key bytes, then OpId; sequences: RGA order, each element's insert
// followed by the operations on that element in OpId order). Deletes are not stored as
// operations, only as successors of what they removed.

#include "automerge/codec/huge_pages.h"
#include "automerge/codec/value_column.h"
#include "automerge/opset/change.h"
#include "automerge/opset/ids.h"
#include "automerge/types.h"

#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace automerge::detail {

inline constexpr std::uint32_t kMapKey = kNone; // Op::keyActor of a map operation

// 48 bytes: a month document holds tens of thousands of these. Values of up to eight bytes
// (timestamps, small numbers, short strings) live inside the op; longer ones in the arena.
// Ops never move once stored (see OpStore), so value() may point into the op itself.
struct Op {
    static constexpr std::uint32_t kInlineValue = 8;

    std::uint64_t idCounter = 0;
    std::uint64_t keyCounter = 0; // map ops: the interned key; sequence ops: element counter
    union {
        const std::uint8_t* valueData = nullptr;
        std::uint8_t valueInline[kInlineValue];
    };
    std::uint32_t idActor = 0;
    std::uint32_t obj = 0; // object index
    std::uint32_t keyActor = kMapKey;
    std::uint32_t valueSize = 0;
    std::uint32_t succHead = kNone; // newest first in a list threaded through OpSet::succ
    std::uint8_t action = kSet;
    std::uint8_t valueCode = 0;
    bool insert = false;
    bool expand : 1 = false;
    bool hasMarkName : 1 = false; // the name is in OpSet::markName()
    bool nonIncSucc : 1 = false;  // some successor is not an increment

    Id id() const { return {idCounter, idActor}; }
    bool isMapOp() const { return keyActor == kMapKey; }
    Id elem() const { return {keyCounter, keyActor}; }
    bool hasSuccessors() const { return succHead != kNone; }
    codec::RawValue value() const {
        return {valueSize <= kInlineValue ? valueInline : valueData, valueSize, valueCode};
    }
    // Stores the value bytes inline or in `arena`.
    void setValue(const codec::RawValue& v, Arena& arena) {
        valueCode = v.code;
        valueSize = v.size;
        if (v.size <= kInlineValue) {
            valueData = nullptr;
            if (v.size)
                std::memcpy(valueInline, v.data, v.size);
        } else {
            valueData = arena.copy(v.bytes());
        }
    }
};
static_assert(sizeof(Op) == 48);

// Ops in fixed-size blocks: adding an op never moves the others (no copy of the whole set when
// it outgrows its capacity, and references and value pointers stay valid).
class OpStore {
public:
    static constexpr std::size_t kBlockBits = 10;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Op& operator[](std::size_t i) { return blocks_[i >> kBlockBits].get()[i & (kBlockSize - 1)]; }
    const Op& operator[](std::size_t i) const { return blocks_[i >> kBlockBits].get()[i & (kBlockSize - 1)]; }
    void push_back(const Op& op) {
        // A block is raw memory, each slot written once when its op arrives: constructing all
        // of it up front would write every block twice.
        if ((size_ & (kBlockSize - 1)) == 0) {
            if (slabBlocksLeft_ > 0) {
                blocks_.emplace_back(slabNext_, FreeBlock{false});
                slabNext_ += kBlockSize;
                --slabBlocksLeft_;
            } else {
                blocks_.emplace_back(static_cast<Op*>(::operator new(sizeof(Op) * kBlockSize)),
                                     FreeBlock{true});
            }
        }
        new (blocks_.back().get() + (size_ & (kBlockSize - 1))) Op(op);
        ++size_;
    }
    // Room for `n` ops in one allocation (a loaded document's ops, counted before reading them).
    void reserve(std::size_t n) {
        std::size_t blocks = (n + kBlockSize - 1) >> kBlockBits;
        blocks_.reserve(blocks);
        std::size_t have = blocks_.size() + slabBlocksLeft_;
        if (blocks <= have)
            return;
        std::size_t more = blocks - have;
        const std::size_t bytes = sizeof(Op) * kBlockSize * more;
        slabs_.push_back(codec::allocateLargeBlock<Op>(bytes));
        slabNext_ = slabs_.back().get();
        slabBlocksLeft_ = more;
    }

private:
    static_assert(std::is_trivially_destructible_v<Op>);
    struct FreeBlock {
        bool owned = true; // false: the block is part of a slab
        void operator()(Op* p) const {
            if (owned)
                ::operator delete(p);
        }
    };
    std::vector<codec::LargeBlock<Op>> slabs_;
    Op* slabNext_ = nullptr;
    std::size_t slabBlocksLeft_ = 0;
    std::vector<std::unique_ptr<Op, FreeBlock>> blocks_;
    std::size_t size_ = 0;
};

struct SuccNode {
    std::uint64_t counter;
    std::uint32_t actor;
    std::uint32_t next;
};

// The op indexes of one object in document order. A loaded object's ops are consecutive, so
// they stay a plain range (no list of their own) until an edit puts an op elsewhere among them.
class OpList {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::uint32_t;

        iterator() = default;
        iterator(const OpList* list, std::size_t pos) : list_(list), pos_(pos) {}
        std::uint32_t operator*() const { return (*list_)[pos_]; }
        std::uint32_t operator[](difference_type n) const { return (*list_)[pos_ + n]; }
        iterator& operator++() {
            ++pos_;
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++pos_;
            return t;
        }
        iterator& operator--() {
            --pos_;
            return *this;
        }
        iterator operator--(int) {
            iterator t = *this;
            --pos_;
            return t;
        }
        iterator& operator+=(difference_type n) {
            pos_ += n;
            return *this;
        }
        iterator& operator-=(difference_type n) {
            pos_ -= n;
            return *this;
        }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return static_cast<difference_type>(a.pos_) - static_cast<difference_type>(b.pos_);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.pos_ == b.pos_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.pos_ <=> b.pos_; }

    private:
        const OpList* list_ = nullptr;
        std::size_t pos_ = 0;
    };

    std::size_t size() const { return listed_.empty() ? count_ : listed_.size(); }
    bool empty() const { return size() == 0; }
    std::uint32_t operator[](std::size_t i) const {
        return listed_.empty() ? first_ + static_cast<std::uint32_t>(i) : listed_[i];
    }
    std::uint32_t back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    void push_back(std::uint32_t idx) {
        if (listed_.empty()) {
            if (count_ == 0)
                first_ = idx;
            if (idx == first_ + count_) {
                ++count_;
                return;
            }
            materialize();
        }
        listed_.push_back(idx);
    }
    void insert(std::size_t pos, std::uint32_t idx) {
        if (pos == size()) {
            push_back(idx);
            return;
        }
        if (listed_.empty())
            materialize();
        listed_.insert(listed_.begin() + static_cast<std::ptrdiff_t>(pos), idx);
    }

private:
    void materialize() {
        listed_.reserve(count_ + 1);
        for (std::uint32_t i = 0; i < count_; ++i)
            listed_.push_back(first_ + i);
    }

    // While listed_ is empty the ops are [first_, first_ + count_); once it is not, it holds
    // them (it never shrinks: ops are not removed).
    std::uint32_t first_ = 0;
    std::uint32_t count_ = 0;
    std::vector<std::uint32_t> listed_;
};

struct Object {
    Id id;
    ObjType type = ObjType::Map;
    OpList ops;
};

class OpSet {
public:
    OpSet();

    ActorTable actors;
    KeyTable keys;
    Arena arena;

    const OpStore& ops() const { return ops_; }
    const Op& op(std::uint32_t idx) const { return ops_[idx]; }
    const Object& object(std::uint32_t idx) const { return objects_[idx]; }
    std::size_t objectCount() const { return objects_.size(); }
    std::uint32_t findObject(Id id) const;
    // Object indexes: the root first, then ascending OpId.
    const std::vector<std::uint32_t>& objectsInOrder() const;

    // Successors of an op, ascending OpId.
    void successors(std::uint32_t opIdx, std::vector<Id>& out) const;
    bool visible(const Op& op) const {
        if (op.action == kIncrement || op.action == kDelete || op.action == kMark)
            return false;
        if (op.valueCode == codec::kCounter && op.action == kSet)
            return !op.nonIncSucc;
        return !op.hasSuccessors();
    }
    // Start value plus every increment applied to it.
    std::int64_t counterValue(std::uint32_t opIdx) const;
    // The interned mark name of an op with hasMarkName.
    std::uint32_t markName(std::uint32_t opIdx) const;

    // Positions in Object::ops of the operations at a map key.
    std::pair<std::size_t, std::size_t> keyRange(std::uint32_t obj, std::string_view key) const;
    // The positions [begin, end) of an element's operations; begin is its insert op.
    std::pair<std::size_t, std::size_t> elementRange(std::uint32_t obj, Id elem) const;
    // Visible elements of a sequence: (begin, end) position ranges in Object::ops.
    void visibleElements(std::uint32_t obj, std::vector<std::pair<std::size_t, std::size_t>>& out) const;

    // Applies one operation of a change. `preds` use this set's actor numbers. Deletes only
    // mark their predecessors. Throws Error if the operation does not fit the document.
    void apply(Id id, const ChangeOp& op, std::span<const Id> preds, std::uint32_t keyIdx,
               std::uint32_t markIdx);
    // Records the mark name of an op appended by appendRow().
    void setMarkName(std::uint32_t opIdx, std::uint32_t nameIdx);

    // Appends an operation read from a document chunk at the end of its object (rows arrive
    // in document order; the order is checked). Returns the op index.
    std::uint32_t appendRow(const Op& op);
    void addSuccessor(std::uint32_t opIdx, Id succ, bool isIncrement);
    // Rows of a document chunk do not say which successors are increments; once all rows are
    // in, this works it out for the given ops (the counters that have successors).
    void recountCounterSuccessors(std::span<const std::uint32_t> counters);
    // Registers the object created by a make operation (rows of a document chunk).
    void createObject(Id id, std::uint8_t action);
    // Once all rows are in: `withRows` lists the objects other than the root that have rows,
    // in the order the rows came. A document lists objects by ascending id, so that order
    // (with the objects without rows merged in) spares objectsInOrder() a sort; rows out of
    // order leave the sort to it.
    void adoptObjectOrder(std::span<const std::uint32_t> withRows);
    // Throws Error if a mark's end comes before its begin in a text or list (the reference
    // refuses such a document).
    void checkMarkOrder() const;

    // Sizes the tables for a document of about this many operations and objects.
    void reserve(std::size_t ops, std::size_t objects, std::size_t successors) {
        ops_.reserve(ops);
        codec::reserveLarge(objects_, objects + 1);
        objectIndex_.reserve(objects);
        codec::reserveLarge(succ_, successors);
    }

    bool isSequence(std::uint32_t obj) const {
        return objects_[obj].type == ObjType::List || objects_[obj].type == ObjType::Text;
    }

private:
    std::uint32_t findPred(std::uint32_t obj, const Op& newOp, Id pred) const;
    std::size_t mapPosition(std::uint32_t obj, std::string_view key, Id id) const;
    std::size_t insertPosition(std::uint32_t obj, Id after, Id id) const;

    OpStore ops_;
    bool hasMarks_ = false;
    // Mark names are rare: kept beside the ops rather than in every one.
    std::unordered_map<std::uint32_t, std::uint32_t> markNames_;
    codec::LargeVector<SuccNode> succ_;
    codec::LargeVector<Object> objects_;
    IdMap objectIndex_;
    // objectsInOrder(), kept up to date once built (new objects are inserted in place).
    mutable std::vector<std::uint32_t> order_;
    mutable bool orderValid_ = false;
};

ObjType objTypeForAction(std::uint8_t action);

} // namespace automerge::detail
