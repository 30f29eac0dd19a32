#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace automerge {

// An opaque writer identity; compared by unsigned bytes (a proper prefix sorts first).
class ActorId {
public:
    ActorId() = default;
    explicit ActorId(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    ActorId(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

    // 16 random bytes from the system's cryptographic generator.
    static ActorId random();
    // Throws Error unless `hex` is an even number of hex digits.
    static ActorId fromHex(std::string_view hex);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::string hex() const;

    friend bool operator==(const ActorId&, const ActorId&) = default;
    // Byte by byte rather than through the vector's own comparison: at -O3 g++ 12 inlines that into
    // a memcmp it wrongly believes reads past the end (-Wstringop-overread).
    friend std::strong_ordering operator<=>(const ActorId& a, const ActorId& b) {
        const std::size_t common = std::min(a.bytes_.size(), b.bytes_.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (a.bytes_[i] != b.bytes_[i])
                return a.bytes_[i] <=> b.bytes_[i];
        }
        return a.bytes_.size() <=> b.bytes_.size();
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// SHA-256 of a change chunk.
struct ChangeHash {
    std::array<std::uint8_t, 32> bytes{};

    std::string hex() const;
    static ChangeHash fromHex(std::string_view hex); // throws Error

    friend bool operator==(const ChangeHash&, const ChangeHash&) = default;
    friend std::strong_ordering operator<=>(const ChangeHash&, const ChangeHash&) = default;
};

// The identity of one operation: ordered by counter, then by actor bytes.
struct OpId {
    std::uint64_t counter = 0;
    ActorId actor;

    std::string toString() const; // "<counter>@<actor hex>"

    friend bool operator==(const OpId&, const OpId&) = default;
    friend std::strong_ordering operator<=>(const OpId& a, const OpId& b) {
        if (auto c = a.counter <=> b.counter; c != 0)
            return c;
        return a.actor <=> b.actor;
    }
};

enum class ObjType : std::uint8_t { Map, List, Text, Table };

// The root map, or the id of the operation that created the object.
class ObjId {
public:
    ObjId() = default; // the root map
    explicit ObjId(OpId id) : id_(std::move(id)) {}

    bool isRoot() const { return id_.counter == 0; }
    const OpId& opId() const { return id_; }
    std::string toString() const; // "_root" or "<counter>@<actor hex>"

    friend bool operator==(const ObjId&, const ObjId&) = default;

private:
    OpId id_;
};

inline const ObjId ROOT{};

} // namespace automerge
