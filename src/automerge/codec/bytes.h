/*
 * Defines the codec's byte buffer and read-only view; text and byte views reinterpret the same
 * memory without copying, so a result is valid only while its source lives.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace automerge::codec {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline std::string_view asText(ByteView b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
inline ByteView asBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
inline void append(Bytes& out, ByteView b) {
    // The view must not point into out itself, as growing may move the storage.
    out.insert(out.end(), b.begin(), b.end());
}

bool isValidUtf8(std::string_view s);

} // namespace automerge::codec
