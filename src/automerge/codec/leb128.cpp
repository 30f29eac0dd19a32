/*
 * Writes integers seven bits at a time, lowest first, for values too long for the inline writers.
 */
#include "automerge/codec/leb128.h"

namespace automerge::codec {

void writeUlebLong(Bytes& out, std::uint64_t v) {
    do {
        std::uint8_t b = v & 0x7f;
        v >>= 7;
        out.push_back(v ? (b | 0x80) : b);
    } while (v);
}

void writeSlebLong(Bytes& out, std::int64_t v) {
    for (;;) {
        std::uint8_t b = static_cast<std::uint8_t>(v) & 0x7f;
        v >>= 7; // arithmetic shift: the sign is kept
        // Bit 0x40 must show the sign, so 64 becomes 0xc0 0x00.
        bool done = (v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40));
        out.push_back(done ? b : (b | 0x80));
        if (done)
            return;
    }
}

} // namespace automerge::codec
