/*
 * Checks and decodes the raw bytes of single values according to their type code. Validation of
 * integers runs the same decoders that callers use and drops the result, so both accept the same
 * bytes.
 */
#include "automerge/codec/value_column.h"

#include <cstring>

namespace automerge::codec {

namespace {

// Requires the read to consume the whole value, so an integer followed by spare bytes is refused.
template <class F> auto decodeExactly(const RawValue& v, F read) {
    Reader r(v.bytes());
    auto out = read(r);
    if (!r.atEnd())
        throw Error("value length does not match its encoding");
    return out;
}

} // namespace

void validateValue(const RawValue& v) {
    switch (v.code) {
    case kNull:
    case kFalse:
    case kTrue:
        if (v.size != 0)
            throw Error("null or boolean value with data");
        break;
    case kUint:
        decodeUnsigned(v);
        break;
    case kInt:
    case kCounter:
    case kTimestamp:
        decodeSigned(v);
        break;
    case kF64:
        if (v.size != 8)
            throw Error("float value is not 8 bytes");
        break;
    case kStr:
        if (!isValidUtf8(asText(v.bytes())))
            throw Error("invalid UTF-8 in a string value");
        break;
    default: // bytes and unknown kinds: kept as they are
        break;
    }
}

std::int64_t decodeSigned(const RawValue& v) {
    return decodeExactly(v, [](Reader& r) { return r.sleb(); });
}

std::uint64_t decodeUnsigned(const RawValue& v) {
    return decodeExactly(v, [](Reader& r) { return r.uleb(); });
}

double decodeF64(const RawValue& v) {
    if (v.size != 8)
        throw Error("float value is not 8 bytes");
    std::uint64_t bits = 0;
    // The bytes are stored lowest first, so reading starts at the last one, independent of host
    // byte order: 1.0 is six zero bytes, then F0 3F.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | v.data[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace automerge::codec
