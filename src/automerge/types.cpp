/*
 * Converts identifiers between raw bytes and text. Both fromHex functions share parseHex, which
 * checks the digits and leaves any fixed length to its caller. In the other direction the forms
 * nest: an object id prints as its operation id, which ends in the actor's hex.
 */
#include "automerge/types.h"

#include "automerge/codec/chunk.h"
#include "automerge/error.h"
#include "automerge/opset/ids.h"

namespace automerge {

namespace {

std::vector<std::uint8_t> parseHex(std::string_view hex, const char* what) {
    if (hex.size() % 2 != 0)
        throw Error(std::string("invalid ") + what + ": odd number of hex digits");
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw Error(std::string("invalid ") + what + ": not a hex digit");
    };
    std::vector<std::uint8_t> out(hex.size() / 2);
    // The first digit of a pair is the high half: "2f" gives 2 * 16 + 15 = 47.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
    return out;
}

} // namespace

ActorId ActorId::random() {
    std::vector<std::uint8_t> bytes(16);
    codec::randomBytes(bytes.data(), bytes.size());
    return ActorId(std::move(bytes));
}

ActorId ActorId::fromHex(std::string_view hex) {
    return ActorId(parseHex(hex, "actor id"));
}

std::string ActorId::hex() const {
    return detail::toHex(bytes_);
}

std::string ChangeHash::hex() const {
    return detail::toHex(bytes);
}

ChangeHash ChangeHash::fromHex(std::string_view hex) {
    auto bytesIn = parseHex(hex, "change hash");
    // Actor ids may have any length, but the hash is a fixed array, so the copy below relies on
    // this check.
    if (bytesIn.size() != 32)
        throw Error("invalid change hash: not 32 bytes");
    ChangeHash h;
    std::copy(bytesIn.begin(), bytesIn.end(), h.bytes.begin());
    return h;
}

std::string OpId::toString() const {
    return std::to_string(counter) + "@" + actor.hex();
}

std::string ObjId::toString() const {
    return isRoot() ? std::string("_root") : id_.toString();
}

} // namespace automerge
