/*
 * Reads and writes the chunks a file is made of: four magic bytes, the first four bytes of a
 * SHA-256, then type, length and body. writeChunk and chunkHash hash the same type, length and
 * body, so splitChunks can recompute the hash and compare it with the stored bytes. Compressed
 * changes are inflated before hashing and leave splitChunks as plain changes. Raw DEFLATE in both
 * directions and a source of random bytes complete it; the compressor's state is kept per thread
 * and shared by its users.
 */
#include "automerge/codec/chunk.h"

#include "automerge/codec/deflate_stream.h"
#include "automerge/codec/leb128.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#if defined(__linux__)
#include <sys/random.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace automerge::codec {

namespace {

constexpr std::uint8_t kMagic[4] = {0x85, 0x6f, 0x4a, 0x83};

// The most an inflated compressed change may grow to; DEFLATE cannot expand beyond ~1032:1.
constexpr std::size_t kMaxInflateRatio = 1100;

} // namespace

// The three views are hashed as one continuous message, so callers need not join them first; an
// empty view adds nothing.
Sha256 sha256(ByteView a, ByteView b, ByteView c) {
    // One fetched digest and one context per thread: every loaded change is hashed.
    struct Hasher {
        EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        ~Hasher() {
            EVP_MD_CTX_free(ctx);
            EVP_MD_free(md);
        }
    };
    thread_local Hasher h;
    Sha256 out{};
    unsigned int len = 0;
    // Initialising anew clears what an earlier call, even a failed one, left in the context.
    if (!h.md || !h.ctx || EVP_DigestInit_ex(h.ctx, h.md, nullptr) != 1 ||
        EVP_DigestUpdate(h.ctx, a.data(), a.size()) != 1 ||
        EVP_DigestUpdate(h.ctx, b.data(), b.size()) != 1 ||
        EVP_DigestUpdate(h.ctx, c.data(), c.size()) != 1 || EVP_DigestFinal_ex(h.ctx, out.data(), &len) != 1)
        throw Error("SHA-256 failed");
    return out;
}

Sha256 chunkHash(ChunkType type, ByteView body) {
    // Type and length on the stack: every change of a loaded document is hashed.
    std::uint8_t header[11] = {static_cast<std::uint8_t>(type)};
    std::size_t n = 1;
    // Low seven bits first, with the top bit set while more follow: 300 becomes 0xAC 0x02. The
    // bytes must equal those of writeUleb, or the hash would differ from the one writeChunk
    // stores.
    for (std::uint64_t v = body.size();; v >>= 7) {
        header[n++] = static_cast<std::uint8_t>((v & 0x7f) | (v >= 0x80 ? 0x80 : 0));
        if (v < 0x80)
            break;
    }
    return sha256(ByteView(header, n), body, {});
}

Bytes writeChunk(ChunkType type, ByteView body, Sha256* hashOut) {
    Bytes header;
    header.push_back(static_cast<std::uint8_t>(type));
    writeUleb(header, body.size());
    // The magic bytes are not part of the hash. A body of 3 bytes has a 2-byte header and gives a
    // chunk of 13 bytes.
    Sha256 hash = sha256(header, body, {});
    if (hashOut)
        *hashOut = hash;
    // Sized once and filled with memcpy (g++ 12 misreads repeated vector::insert here).
    Bytes out(8 + header.size() + body.size());
    std::memcpy(out.data(), kMagic, 4);
    std::memcpy(out.data() + 4, hash.data(), 4);
    std::memcpy(out.data() + 8, header.data(), header.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!body.empty())
        std::memcpy(out.data() + 8 + header.size(), body.data(), body.size());
    return out;
}

// One bad chunk throws and gives up the whole file; the chunks read before it are not returned.
std::vector<Chunk> splitChunks(ByteView file) {
    std::vector<Chunk> chunks;
    Reader r(file);
    while (!r.atEnd()) {
        ByteView magic = r.take(4);
        if (!std::equal(magic.begin(), magic.end(), std::begin(kMagic)))
            throw Error("Invalid magic bytes");
        ByteView checksum = r.take(4);
        std::uint8_t type = r.byte();
        // Checked before the cast, so that no value above the last known type reaches the enum.
        if (type > static_cast<std::uint8_t>(ChunkType::Bundle))
            throw Error("unknown chunk type " + std::to_string(type));
        std::uint64_t length = r.uleb();
        Chunk chunk;
        chunk.type = static_cast<ChunkType>(type);
        chunk.view = r.take(length);
        if (chunk.type == ChunkType::CompressedChange) {
            // The limit follows the compressed size, with a floor for tiny bodies: 10 bytes count
            // as 64 and may grow to 70400.
            chunk.inflatedBody =
                inflateRaw(chunk.view, std::max<std::size_t>(chunk.view.size(), 64) * kMaxInflateRatio);
            chunk.wasCompressed = true;
            // Changed before the hash is taken, so a change has the same hash whether it was
            // stored compressed or not.
            chunk.type = ChunkType::Change;
        }
        chunk.hash = chunkHash(chunk.type, chunk.body());
        // Only the four stored bytes are compared; the full hash stays in the chunk.
        if (!std::equal(checksum.begin(), checksum.end(), chunk.hash.begin()))
            throw Error("bad checksum");
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

namespace {

// One deflate state per thread, reset between columns.
class Deflater {
public:
    Deflater() {
        if (deflateInit2(&zs_, deflate_params::kLevel, Z_DEFLATED, deflate_params::kWindowBits,
                         deflate_params::kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error("deflate initialisation failed");
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&zs_); }

    z_stream& reset() {
        if (deflateReset(&zs_) != Z_OK)
            throw Error("deflate initialisation failed");
        return zs_;
    }

    Bytes run(ByteView data) {
        // Clears the previous run's state, including total_out, which gives the size of the result
        // below.
        reset();
        std::size_t bound = deflateBound(&zs_, static_cast<uLong>(data.size()));
        // Scratch space is kept and never zeroed; only the result is copied out.
        if (bound > capacity_) {
            scratch_.reset(new std::uint8_t[bound]);
            capacity_ = bound;
        }
        zs_.next_in = const_cast<Bytef*>(data.data());
        zs_.avail_in = static_cast<uInt>(data.size());
        zs_.next_out = scratch_.get();
        zs_.avail_out = static_cast<uInt>(bound);
        // The output space is at least deflateBound, so a single finishing call must reach the end
        // of the stream; any other result is an error.
        int rc = deflate(&zs_, Z_FINISH);
        if (rc != Z_STREAM_END)
            throw Error("deflate failed");
        return Bytes(scratch_.get(), scratch_.get() + zs_.total_out);
    }

private:
    z_stream zs_{};
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::size_t capacity_ = 0;
};

thread_local Deflater threadDeflater;

} // namespace

// This is the same stream that deflateRaw uses: a call to either on this thread resets it, so a
// caller must finish its own stream first.
z_stream_s& threadDeflateStream() {
    return threadDeflater.reset();
}

Bytes deflateRaw(ByteView data) {
    return threadDeflater.run(data);
}

Bytes inflateRaw(ByteView data, std::size_t limit) {
    InflatedBuffer b = inflateRawBuffer(data, limit);
    return Bytes(b.data.get(), b.data.get() + b.size);
}

InflatedBuffer inflateRawBuffer(ByteView data, std::size_t limit) {
    z_stream zs{};
    // Negative window bits mean raw DEFLATE without a zlib header or checksum; 15 allows the
    // largest window.
    if (inflateInit2(&zs, -15) != Z_OK)
        throw Error("inflate initialisation failed");
    // Ends the inflate state on every way out, including the throws below.
    std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&zs, &inflateEnd);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    // Grown by hand: a vector would zero every byte before zlib overwrites it.
    std::size_t capacity = std::min<std::size_t>(std::max<std::size_t>(data.size() * 8, 4096), limit + 1);
    auto buffer = allocateLargeBlock<std::uint8_t>(capacity);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (size > limit)
                throw Error("inflated data too large");
            // One byte beyond the limit tells output that just fits from output that is too long.
            // With a limit of 5000 the buffer goes from 4096 to 5001: 5000 bytes pass, and a
            // 5001st throws.
            std::size_t grown = std::min<std::size_t>(capacity * 2, limit + 1);
            if (grown <= capacity)
                throw Error("inflated data too large");
            auto bigger = allocateLargeBlock<std::uint8_t>(grown);
            std::memcpy(bigger.get(), buffer.get(), size);
            buffer = std::move(bigger);
            capacity = grown;
        }
        // Set anew each round, because growing moves the buffer.
        zs.next_out = buffer.get() + size;
        zs.avail_out = static_cast<uInt>(capacity - size);
        uInt inBefore = zs.avail_in;
        int rc = inflate(&zs, Z_NO_FLUSH);
        std::size_t produced = capacity - size - zs.avail_out;
        size += produced;
        if (rc == Z_STREAM_END) {
            // Bytes left after the end of the stream do not belong to it, so the data is rejected.
            if (zs.avail_in != 0)
                throw Error("corrupt deflate stream");
            if (size > limit)
                throw Error("inflated data too large");
            return {std::move(buffer), size};
        }
        // Z_BUF_ERROR is not fatal in zlib: it also comes when the output space is used up, and
        // the next round then grows the buffer.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw Error("corrupt deflate stream");
        if (rc == Z_BUF_ERROR && produced == 0 && zs.avail_in == inBefore && size < capacity)
            throw Error("corrupt deflate stream"); // no progress possible: the stream is cut short
    }
}

void randomBytes(std::uint8_t* out, std::size_t n) {
#if defined(__linux__)
    // Straight from the kernel's generator: libcrypto's first RAND_bytes sets up a whole
    // random-number engine, which costs a short process (one command) milliseconds.
    while (n > 0) {
        // The kernel may deliver fewer bytes than asked for, or be interrupted by a signal first,
        // so the loop goes on until all n are filled.
        const ssize_t got = getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Error("no random bytes available");
        }
        out += got;
        n -= static_cast<std::size_t>(got);
    }
#else
    // RAND_bytes reports success only with 1; both 0 and -1 are failures.
    if (RAND_bytes(out, static_cast<int>(n)) != 1)
        throw Error("no random bytes available");
#endif
}

} // namespace automerge::codec
