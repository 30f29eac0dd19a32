/*
 * Decodes and encodes LEB128 integers and length-prefixed bytes. Reader moves forward over a view
 * it does not own, and its decoders accept just the shortest form, which is what the writers
 * produce, so each value has one encoding.
 */
#pragma once

#include "automerge/codec/bytes.h"
#include "automerge/error.h"

#include <cstddef>
#include <cstdint>

namespace automerge::codec {

// Bounded cursor over untrusted bytes: every read checks what is left and throws Error.
class Reader {
public:
    Reader() = default;
    explicit Reader(ByteView data) : data_(data) {}

    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t position() const { return pos_; }

    std::uint8_t byte() {
        if (pos_ >= data_.size())
            throw Error("not enough data");
        return data_[pos_++];
    }
    // The length is compared before it is narrowed or added, so the position cannot pass the end,
    // and a failed take leaves it unmoved.
    ByteView take(std::uint64_t n) {
        if (n > remaining())
            throw Error("not enough data");
        ByteView out = data_.subspan(pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return out;
    }
    ByteView rest() { return take(remaining()); }

    // Minimal unsigned LEB128, at most 64 bits.
    std::uint64_t uleb() {
        std::uint64_t result = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = byte();
            // Nine bytes give 63 bits, so the tenth may add only bit 63. A continuation bit there
            // also exceeds 1, which ends the loop.
            if (i == 9 && b > 1)
                throw Error("LEB128 value does not fit in 64 bits");
            result |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) {
                // A final zero byte adds nothing: 0x80 0x00 is just 0.
                if (b == 0 && i > 0)
                    throw Error("overlong LEB128 encoding");
                return result;
            }
        }
    }

    // Minimal signed (two's complement) LEB128, at most 64 bits.
    std::int64_t sleb() {
        std::uint64_t result = 0;
        std::uint8_t prev = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = byte();
            // The tenth byte holds bit 63 and copies of it, so it is all zeros or all ones.
            if (i == 9 && b != 0x00 && b != 0x7f)
                throw Error("LEB128 value does not fit in 64 bits");
            result |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) {
                // The last byte is redundant if it merely repeats the sign bit before it: 0xff
                // 0x7f is -1, as 0x7f alone is. 0xc0 0x00 stays valid, since 0x40 alone would read
                // as -64.
                if (i > 0 && ((b == 0x00 && !(prev & 0x40)) || (b == 0x7f && (prev & 0x40))))
                    throw Error("overlong LEB128 encoding");
                int shift = 7 * (i + 1);
                // Fills the upper bits of a negative value. After ten bytes the shift would be 70,
                // which is undefined for 64 bits, and no bits are left to fill.
                if (shift < 64 && (b & 0x40))
                    result |= ~std::uint64_t{0} << shift;
                return static_cast<std::int64_t>(result);
            }
            prev = b;
        }
    }

    // uLEB length, then that many bytes.
    ByteView lengthPrefixed() { return take(uleb()); }

private:
    ByteView data_;
    std::size_t pos_ = 0;
};

// The many one-byte values inline, the rest in a call (the whole loop inlined everywhere
// slowed the encoders down).
void writeUlebLong(Bytes& out, std::uint64_t v);
void writeSlebLong(Bytes& out, std::int64_t v);

inline void writeUleb(Bytes& out, std::uint64_t v) {
    if (v < 0x80)
        out.push_back(static_cast<std::uint8_t>(v));
    else
        writeUlebLong(out, v);
}

inline void writeSleb(Bytes& out, std::int64_t v) {
    // Seven bits of two's complement hold -64 to 63; -1 becomes 0x7f.
    if (v >= -64 && v < 64)
        out.push_back(static_cast<std::uint8_t>(v) & 0x7f);
    else
        writeSlebLong(out, v);
}

// Zero still takes one byte; 127 takes one and 128 two.
inline std::size_t ulebSize(std::uint64_t v) {
    std::size_t n = 1;
    while (v >>= 7)
        ++n;
    return n;
}

inline std::size_t slebSize(std::int64_t v) {
    std::size_t n = 1;
    for (;;) {
        std::uint8_t b = static_cast<std::uint8_t>(v) & 0x7f;
        v >>= 7;
        // The same stop test as in writeSlebLong; the two must agree, or the size differs from the
        // bytes written.
        if ((v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40)))
            return n;
        ++n;
    }
}

inline void writeLengthPrefixed(Bytes& out, ByteView b) {
    writeUleb(out, b.size());
    append(out, b);
}

} // namespace automerge::codec
