#include "automerge/codec/resumable_deflate.h"

#include "automerge/codec/deflate_stream.h"
#include "automerge/error.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

// Why resuming gives the bytes of a fresh run: the compressor's decisions depend only on the
// input it has read and on its own state, never on how much output room it is given, so a run
// handed its output in steps writes what a run handed all of it at once writes. A snapshot
// (deflateCopy) holds the whole state: window, hash chains, pending bits and symbols. A fresh
// run over new input whose first `in` bytes are the old ones reaches that same state, provided
// it read those bytes in the same pieces: the compressor reads as much as its window has room
// for (at most two 32 KiB halves), less only when the input runs out. So a snapshot is used only
// when at least kReadAhead bytes follow it in both the old and the new input. Every call uses
// Z_FINISH with all of the input, as deflateRaw() does.

namespace automerge::codec {

namespace {

// Output room handed to the compressor per call; it returns after the block that fills it,
// which is where a snapshot may be taken.
constexpr std::size_t kOutputStep = 16 * 1024;

std::size_t commonPrefix(ByteView a, ByteView b) {
    std::size_t n = std::min(a.size(), b.size());
    constexpr std::size_t kBlock = 4096;
    std::size_t i = 0;
    while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0)
        i += kBlock;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

struct ResumableDeflate::Stream {
    z_stream zs{};
    bool live = false;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (live)
            deflateEnd(&zs);
    }
};

ResumableDeflate::ResumableDeflate() = default;
ResumableDeflate::ResumableDeflate(ResumableDeflate&&) noexcept = default;
ResumableDeflate& ResumableDeflate::operator=(ResumableDeflate&&) noexcept = default;
ResumableDeflate::~ResumableDeflate() = default;

void ResumableDeflate::clear() {
    input_ = Bytes();
    output_ = Bytes();
    snapshots_.clear();
}

Bytes ResumableDeflate::run(Bytes data) {
    std::size_t common = commonPrefix(data, input_);
    if (!output_.empty() && common == data.size() && common == input_.size())
        return output_;
    // The last snapshot before the first changed byte that enough input follows, old and new.
    const std::size_t room = std::min(data.size(), input_.size());
    std::size_t keep = 0;
    while (keep < snapshots_.size() && snapshots_[keep].in <= common &&
           snapshots_[keep].in + kReadAhead <= room)
        ++keep;
    try {
        // Resumed in a copy of the snapshot (which stays for later saves), or started afresh in
        // the thread's own compressor.
        std::unique_ptr<Stream> resumed;
        z_stream* zs = nullptr;
        std::size_t in = 0;
        if (keep > 0) {
            const Snapshot& from = snapshots_[keep - 1];
            resumed = std::make_unique<Stream>();
            if (deflateCopy(&resumed->zs, &from.stream->zs) != Z_OK)
                throw Error("deflate initialisation failed");
            resumed->live = true;
            zs = &resumed->zs;
            in = from.in;
            output_.resize(from.out);
        } else {
            zs = &threadDeflateStream();
            output_.clear();
        }
        snapshots_.resize(keep);
        zs->next_in = data.data() + in;
        zs->avail_in = static_cast<uInt>(data.size() - in);
        std::size_t lastSnapshot = in;
        for (;;) {
            std::size_t written = output_.size();
            output_.resize(written + kOutputStep);
            zs->next_out = output_.data() + written;
            zs->avail_out = static_cast<uInt>(kOutputStep);
            int rc = deflate(zs, Z_FINISH);
            output_.resize(output_.size() - zs->avail_out);
            if (rc == Z_STREAM_END)
                break;
            if (rc != Z_OK)
                throw Error("deflate failed");
            std::size_t read = data.size() - zs->avail_in;
            if (read - lastSnapshot >= kSnapshotSpacing && read + kReadAhead <= data.size()) {
                auto snapshot = std::make_unique<Stream>();
                if (deflateCopy(&snapshot->zs, zs) != Z_OK)
                    throw Error("deflate failed");
                snapshot->live = true;
                snapshots_.push_back({read, output_.size(), std::move(snapshot)});
                lastSnapshot = read;
            }
        }
    } catch (...) {
        clear();
        throw;
    }
    input_ = std::move(data);
    return output_;
}

} // namespace automerge::codec
