#pragma once

// Value columns: a metadata column (RLE of `(byte length << 4) | type code`) and a raw column
// holding every value's bytes back to back.

#include "automerge/codec/rle.h"

#include <algorithm>

namespace automerge::codec {

enum ValueCode : std::uint8_t {
    kNull = 0,
    kFalse = 1,
    kTrue = 2,
    kUint = 3,
    kInt = 4,
    kF64 = 5,
    kStr = 6,
    kBytes = 7,
    kCounter = 8,
    kTimestamp = 9,
};

// A value as stored: type code and raw bytes. The bytes live elsewhere (an arena or the
// buffer being parsed), so a RawValue is only a view.
struct RawValue {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint8_t code = kNull;

    ByteView bytes() const { return {data, size}; }
    friend bool operator==(const RawValue& a, const RawValue& b) {
        if (a.code != b.code || a.size != b.size)
            return false;
        return a.size == 0 || std::equal(a.data, a.data + a.size, b.data);
    }
};

// Checks that the raw bytes are a well-formed value of their type; throws Error otherwise.
void validateValue(const RawValue& v);
std::int64_t decodeSigned(const RawValue& v);    // int, counter, timestamp
std::uint64_t decodeUnsigned(const RawValue& v); // uint
double decodeF64(const RawValue& v);

class ValueEncoder {
public:
    void append(const RawValue& v) {
        meta_.append((static_cast<std::uint64_t>(v.size) << 4) | v.code);
        append(raw_, v.bytes());
    }
    Bytes finishMeta() { return meta_.finish(); }
    Bytes finishRaw() { return std::move(raw_); }
    const Bytes& metaView() { return meta_.view(); }
    const Bytes& rawView() const { return raw_; }
    void reset() {
        meta_.reset();
        raw_.clear();
    }
    void reserveRaw(std::size_t bytes) { raw_.reserve(bytes); }

private:
    static void append(Bytes& out, ByteView b) { out.insert(out.end(), b.begin(), b.end()); }
    UintEncoder meta_;
    Bytes raw_;
};

class ValueDecoder {
public:
    ValueDecoder() = default;
    ValueDecoder(ByteView meta, ByteView raw, bool canonical = false) : meta_(meta, canonical), raw_(raw) {}
    // The decoder only views its bytes: a temporary buffer would be gone before the first read.
    ValueDecoder(const Bytes&&, ByteView, bool = false) = delete;
    ValueDecoder(ByteView, const Bytes&&, bool = false) = delete;

    bool hasMore() const { return meta_.hasMore(); }
    // A missing metadata entry reads as null.
    // `validate` = false takes the bytes whatever the type code says (opaque extra data).
    RawValue next(bool validate = true) {
        auto m = meta_.next();
        if (!m)
            return {};
        std::uint64_t size = *m >> 4;
        if (size > raw_.remaining())
            throw Error("value runs past the end of the raw value column");
        RawValue v;
        v.code = static_cast<std::uint8_t>(*m & 0x0f);
        v.size = static_cast<std::uint32_t>(size);
        v.data = raw_.take(size).data();
        if (validate)
            validateValue(v);
        return v;
    }
    bool rawExhausted() const { return raw_.atEnd(); }

private:
    UintDecoder meta_;
    Reader raw_;
};

} // namespace automerge::codec
