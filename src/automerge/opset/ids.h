#pragma once

// Interned identities used inside the engine: actors are numbered in the order they were first
// seen (numbers never change), and ordering goes through a rank kept sorted by actor bytes.

#include "automerge/codec/bytes.h"
#include "automerge/codec/huge_pages.h"
#include "automerge/error.h"
#include "automerge/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace automerge::detail {

inline constexpr std::uint32_t kNone = 0xffffffffu;

// The reference keeps operation counters in 32 bits and refuses files with larger ones, so a
// document holding one could never be read by other peers once saved.
inline constexpr std::uint64_t kMaxCounter = 0xffffffffu;
inline void checkCounter(std::uint64_t counter) {
    if (counter > kMaxCounter)
        throw Error("operation counter beyond 32 bits");
}

struct Id {
    std::uint64_t counter = 0; // 0: the root object, or HEAD as an element key
    std::uint32_t actor = 0;

    friend bool operator==(const Id&, const Id&) = default;
};

struct IdHash {
    std::size_t operator()(const Id& id) const noexcept {
        std::uint64_t h = (id.counter ^ (std::uint64_t{id.actor} << 40)) * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Id -> index, open addressing with linear probing: one allocation for the whole table
// instead of one per entry (documents hold tens of thousands of objects).
class IdMap {
public:
    void reserve(std::size_t n) {
        std::size_t want = 16;
        while (want * 3 < n * 4)
            want *= 2;
        if (want > slots_.size())
            rehash(want);
    }
    std::uint32_t find(const Id& id) const {
        if (slots_.empty())
            return kNone;
        for (std::size_t i = slot(id);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.value == kNone)
                return kNone;
            if (s.counter == id.counter && s.actor == id.actor)
                return s.value;
        }
    }
    // False if the id is already present.
    bool insert(const Id& id, std::uint32_t value) {
        // Up to three quarters full: probes stay short and the table half the size.
        if ((size_ + 1) * 4 > slots_.size() * 3)
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        for (std::size_t i = slot(id);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (s.value == kNone) {
                s = {id.counter, id.actor, value};
                ++size_;
                return true;
            }
            if (s.counter == id.counter && s.actor == id.actor)
                return false;
        }
    }

private:
    struct Slot { // 16 bytes, where an Id and a value would take 24
        std::uint64_t counter = 0;
        std::uint32_t actor = 0;
        std::uint32_t value = kNone;
    };
    std::size_t slot(const Id& id) const { return IdHash{}(id) & (slots_.size() - 1); }
    void rehash(std::size_t capacity) {
        codec::LargeVector<Slot> old = std::move(slots_);
        slots_ = {};
        codec::reserveLarge(slots_, capacity);
        slots_.assign(capacity, Slot{});
        size_ = 0;
        for (const Slot& s : old)
            if (s.value != kNone)
                insert(Id{s.counter, s.actor}, s.value);
    }
    codec::LargeVector<Slot> slots_;
    std::size_t size_ = 0;
};

class ActorTable {
public:
    std::uint32_t intern(codec::ByteView bytes);
    std::uint32_t intern(const ActorId& actor) { return intern(codec::ByteView(actor.bytes())); }
    std::uint32_t find(codec::ByteView bytes) const;
    const ActorId& operator[](std::uint32_t idx) const { return actors_[idx]; }
    const std::vector<ActorId>& list() const { return actors_; }
    std::size_t size() const { return actors_.size(); }

    std::uint32_t rank(std::uint32_t idx) const {
        if (rankStale_)
            rerank();
        return rank_[idx];
    }
    // Counter first, then actor bytes.
    bool less(const Id& a, const Id& b) const {
        if (a.counter != b.counter)
            return a.counter < b.counter;
        if (rankStale_)
            rerank();
        return rank_[a.actor] < rank_[b.actor];
    }

private:
    std::vector<ActorId> actors_;
    std::unordered_map<std::string, std::uint32_t> index_;
    // Ranks are rebuilt on first use after new actors arrive: documents can hold thousands of
    // actors, interned one after another while loading.
    void rerank() const;
    mutable std::vector<std::uint32_t> rank_;
    mutable bool rankStale_ = false;
};

// Append-only storage for strings and value bytes; pointers stay valid for its lifetime.
// Blocks grow with what it holds, up to whole huge pages.
class Arena {
public:
    const std::uint8_t* copy(codec::ByteView bytes);
    std::string_view copyText(std::string_view s) {
        return codec::asText({copy(codec::asBytes(s)), s.size()});
    }
    std::size_t bytesUsed() const { return used_; }

private:
    std::vector<codec::LargeBlock<std::uint8_t>> blocks_;
    std::uint8_t* cursor_ = nullptr;
    std::size_t left_ = 0;
    std::size_t used_ = 0;
};

// Map keys, interned once so that equal keys share storage and compare by index.
class KeyTable {
public:
    std::uint32_t intern(std::string_view key, Arena& arena);
    void reserve(std::size_t n);
    std::uint32_t find(std::string_view key) const;
    std::string_view operator[](std::uint32_t idx) const { return keys_[idx]; }

private:
    // Open addressing over key indexes, each slot with the key's hash (one allocation for the
    // whole table instead of a node per key: a month holds a key per record).
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t idx = kNone;
    };
    void rehash(std::size_t capacity);
    std::vector<std::string_view> keys_;
    codec::LargeVector<Slot> slots_;
};

std::string toHex(codec::ByteView bytes);

} // namespace automerge::detail
