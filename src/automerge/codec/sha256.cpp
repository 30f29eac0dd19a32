/*
 * Computes a SHA-256 digest over up to three byte ranges as if they were one message. Hasher
 * carries the running state: update() cuts input into 64-byte blocks, and finish() sends the
 * padding through update() too before writing the state out. The block work goes through a
 * function pointer picked when the Hasher is built: plain C++ or, on x86 builds, the SHA
 * instructions. Both take and leave the state in the same layout, so the choice does not affect
 * the digest. sha256() picks by asking the processor, while sha256With() leaves the choice to its
 * caller.
 */
#include "automerge/codec/sha256.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define AUTOMERGE_SHA_EXTENSIONS 1
#endif

namespace automerge::codec {

namespace {

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must stay within 1 to 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

std::uint32_t loadBigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void compressPortable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = loadBigEndian(blocks + 4 * i);
        // Each further word depends on words up to 16 places back, so the first 16 must be loaded
        // before this loop and the order must be ascending.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                                     kRoundConstants[i] + w[i];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The block's result is added to the state it started from, modulo 2^32; the sum is the
        // starting state of the next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef AUTOMERGE_SHA_EXTENSIONS

// The processor's SHA instructions, which most x86 processors made since 2017-2019 have.
__attribute__((target("sha,sse4.1,ssse3"))) void
compressWithShaExtensions(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    // Reverses the bytes inside each 32-bit lane, since message words are big-endian and x86 loads
    // are little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions keep the state as ABEF and CDGH.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    // Vector names read from the highest lane to the lowest. Joining the low half of cdab to the
    // high half of efgh gives a, b, e, f; the blend below gathers c, d, g, h.
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // The message schedule in a window of four vectors, each next one worked out while the
        // rounds run, so its latency hides behind theirs.
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                                    byteSwap);
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            __m128i message = _mm_add_epi32(
                w[i % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * i])));
            // Each instruction runs two rounds on the low two lanes of message and returns the new
            // ABEF, while the old ABEF serves as the new CDGH. The variables therefore swap roles
            // here and swap back at the second call, after the shuffle has brought down the upper
            // two lanes.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
            if (i < 12) {
                // Overwrites the oldest vector with the one needed four steps later. At i = 0 it
                // makes words 16 to 19 from words 0 to 4, 9 to 12 and 14 to 15, with msg2 feeding
                // the new 16 and 17 into 18 and 19. From i = 12 on, all 64 words exist.
                const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w[i % 4], w[(i + 1) % 4]),
                                                      _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
                w[i % 4] = _mm_sha256msg2_epu32(partial, w[(i + 3) % 4]);
            }
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the regrouping done before the loop, so that state is again a to h in memory order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

bool processorHasShaExtensions() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    // SSSE3 and SSE4.1 are checked as well as the SHA bit, because the byte shuffle, alignr and
    // blend need them.
    const bool ssse3AndSse41 = (c & (1u << 9)) && (c & (1u << 19));
    if (!ssse3AndSse41 || !__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & (1u << 29)) != 0;
}

#endif

using Compress = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

// Does not ask the processor: on x86 builds, requesting the processor engine without support for
// it would execute an illegal instruction. Builds without the extensions get the portable code for
// either engine.
Compress compressFor(Sha256Engine engine) {
#ifdef AUTOMERGE_SHA_EXTENSIONS
    if (engine == Sha256Engine::processor)
        return compressWithShaExtensions;
#endif
    (void)engine;
    return compressPortable;
}

// Streams the parts through the compression function: whole blocks straight from the input, the
// rest through a one-block buffer.
class Hasher {
public:
    explicit Hasher(Compress compress) : m_compress(compress) {
        std::memcpy(m_state, kInitialState, sizeof m_state);
    }

    void update(ByteView bytes) {
        // An empty part may have no data pointer at all.
        if (bytes.empty())
            return;
        const std::uint8_t* data = bytes.data();
        std::size_t size = bytes.size();
        m_length += size;
        // Between calls m_buffered stays below 64. With 10 bytes held and 100 arriving, 54
        // complete the block, which is compressed, and the other 46 are buffered below.
        if (m_buffered > 0) {
            const std::size_t taken = std::min(size, 64 - m_buffered);
            std::memcpy(m_buffer + m_buffered, data, taken);
            m_buffered += taken;
            data += taken;
            size -= taken;
            if (m_buffered < 64)
                return;
            m_compress(m_state, m_buffer, 1);
            m_buffered = 0;
        }
        if (size >= 64) {
            m_compress(m_state, data, size / 64);
            data += size - size % 64;
            size %= 64;
        }
        if (size > 0) {
            std::memcpy(m_buffer, data, size);
            m_buffered = size;
        }
    }

    Sha256 finish() {
        // Taken before the padding goes through update(), which would add the padding to m_length.
        // The state is used up afterwards, so a Hasher gives one digest.
        const std::uint64_t bits = m_length * 8;
        std::uint8_t tail[72] = {0x80};
        // Counts the 0x80 byte and the zeros, leaving 8 bytes for the length at the end of a
        // block. With 3 bytes buffered it is 53, filling one block (3 + 53 + 8 = 64); with 56 the
        // length no longer fits, so it is 64, ending a second block and using all 72 bytes of
        // tail.
        const std::size_t padding = (m_buffered < 56 ? 56 : 120) - m_buffered;
        for (int i = 0; i < 8; ++i)
            tail[padding + std::size_t(i)] = std::uint8_t(bits >> (56 - 8 * i));
        update(ByteView(tail, padding + 8));
        Sha256 out{};
        for (int i = 0; i < 8; ++i) {
            out[std::size_t(4 * i)] = std::uint8_t(m_state[i] >> 24);
            out[std::size_t(4 * i + 1)] = std::uint8_t(m_state[i] >> 16);
            out[std::size_t(4 * i + 2)] = std::uint8_t(m_state[i] >> 8);
            out[std::size_t(4 * i + 3)] = std::uint8_t(m_state[i]);
        }
        return out;
    }

private:
    Compress m_compress;
    std::uint32_t m_state[8];
    std::uint8_t m_buffer[64];
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

} // namespace

bool processorSha256Available() {
#ifdef AUTOMERGE_SHA_EXTENSIONS
    // A function-local static, so the processor is queried once, even when several threads make
    // the first call together.
    static const bool available = processorHasShaExtensions();
    return available;
#else
    return false;
#endif
}

Sha256 sha256With(Sha256Engine engine, ByteView a, ByteView b, ByteView c) {
    Hasher hasher(compressFor(engine));
    hasher.update(a);
    hasher.update(b);
    hasher.update(c);
    return hasher.finish();
}

Sha256 sha256(ByteView a, ByteView b, ByteView c) {
    return sha256With(processorSha256Available() ? Sha256Engine::processor : Sha256Engine::portable, a, b, c);
}

} // namespace automerge::codec
