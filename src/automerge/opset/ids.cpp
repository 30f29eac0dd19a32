/*
 * Gives actor ids and map keys small dense numbers and keeps the key text and value bytes they
 * stand beside. Both intern() methods look the bytes up first and append only on a miss, so a
 * number is a position in a vector and stays valid. New key text goes into the Arena the caller
 * passes, which must therefore outlive the KeyTable. A new actor only marks the ranks stale; the
 * next comparison in the header calls rerank().
 */
#include "automerge/opset/ids.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace automerge::detail {

std::uint32_t ActorTable::intern(codec::ByteView bytes) {
    std::string key(codec::asText(bytes));
    auto it = index_.find(key);
    if (it != index_.end())
        return it->second;
    auto idx = static_cast<std::uint32_t>(actors_.size());
    actors_.emplace_back(bytes);
    index_.emplace(std::move(key), idx);
    // A new actor can sort before known ones and shift their ranks, so the old ranks no longer
    // hold.
    rankStale_ = true;
    return idx;
}

// Sorts the actor numbers by bytes, then inverts the result: actors c, a, b give order {1, 2, 0}
// and rank_ {2, 0, 1}.
void ActorTable::rerank() const {
    std::vector<std::uint32_t> order(actors_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](auto a, auto b) { return actors_[a] < actors_[b]; });
    rank_.assign(actors_.size(), 0);
    for (std::uint32_t r = 0; r < order.size(); ++r)
        rank_[order[r]] = r;
    rankStale_ = false;
}

std::uint32_t ActorTable::find(codec::ByteView bytes) const {
    auto it = index_.find(std::string(codec::asText(bytes)));
    return it == index_.end() ? kNone : it->second;
}

const std::uint8_t* Arena::copy(codec::ByteView bytes) {
    if (bytes.empty())
        return nullptr;
    constexpr std::size_t kFirstBlock = 64 * 1024;
    // The unused tail of the current block is given up rather than the block enlarged, so pointers
    // already handed out stay valid.
    if (bytes.size() > left_) {
        // Each block as large as all before it: few blocks for a large document, small ones
        // for a small one.
        std::size_t size = std::max({kFirstBlock, bytes.size(), std::min(used_, codec::kHugePage)});
        blocks_.push_back(codec::allocateLargeBlock<std::uint8_t>(size)); // no zero fill
        cursor_ = blocks_.back().get();
        left_ = size;
    }
    std::uint8_t* out = cursor_;
    std::memcpy(out, bytes.data(), bytes.size());
    cursor_ += bytes.size();
    left_ -= bytes.size();
    used_ += bytes.size();
    return out;
}

namespace {

std::uint32_t keyHash(std::string_view key) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
}

} // namespace

// Picks a power of two that holds n keys at three quarters full: for n = 100, 128 slots take only
// 96, so it goes to 256.
void KeyTable::reserve(std::size_t n) {
    keys_.reserve(n);
    std::size_t want = 16;
    while (want * 3 < n * 4)
        want *= 2;
    if (want > slots_.size())
        rehash(want);
}

// The capacity must be a power of two for the mask to work, and above the key count or the probe
// finds no free slot. Keys are distinct, so none are compared.
void KeyTable::rehash(std::size_t capacity) {
    slots_.assign(capacity, Slot{});
    const std::size_t mask = capacity - 1;
    for (std::uint32_t idx = 0; idx < keys_.size(); ++idx) {
        std::uint32_t hash = keyHash(keys_[idx]);
        std::size_t i = hash & mask;
        while (slots_[i].idx != kNone)
            i = (i + 1) & mask;
        slots_[i] = {hash, idx};
    }
}

std::uint32_t KeyTable::find(std::string_view key) const {
    if (slots_.empty())
        return kNone;
    const std::uint32_t hash = keyHash(key);
    const std::size_t mask = slots_.size() - 1;
    // Ends because the table is never full. Keys are never removed, so a free slot proves the key
    // is absent.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.idx == kNone)
            return kNone;
        if (s.hash == hash && keys_[s.idx] == key)
            return s.idx;
    }
}

std::uint32_t KeyTable::intern(std::string_view key, Arena& arena) {
    // Up to three quarters full: probes stay short.
    if ((keys_.size() + 1) * 4 > slots_.size() * 3)
        rehash(slots_.empty() ? 16 : slots_.size() * 2);
    const std::uint32_t hash = keyHash(key);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].idx != kNone; i = (i + 1) & mask)
        if (slots_[i].hash == hash && keys_[slots_[i].idx] == key)
            return slots_[i].idx;
    std::string_view stored = key.empty() ? std::string_view() : arena.copyText(key);
    auto idx = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back(stored);
    slots_[i] = {hash, idx};
    return idx;
}

std::string toHex(codec::ByteView bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

} // namespace automerge::detail
