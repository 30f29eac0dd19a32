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
    rankStale_ = true;
    return idx;
}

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
    constexpr std::size_t kBlock = 64 * 1024;
    if (bytes.size() > left_) {
        std::size_t size = std::max(kBlock, bytes.size());
        blocks_.push_back(std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size])); // no zero fill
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

std::uint32_t KeyTable::intern(std::string_view key, Arena& arena) {
    auto it = index_.find(key);
    if (it != index_.end())
        return it->second;
    std::string_view stored = key.empty() ? std::string_view() : arena.copyText(key);
    auto idx = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back(stored);
    index_.emplace(stored, idx);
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
