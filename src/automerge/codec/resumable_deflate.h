#pragma once

// Compresses one column of a document save after save. A document's large columns change
// little between saves (an edit adds a few rows, mostly near the end of the columns), so the
// previous input, its output and snapshots of the compressor taken along the way are kept: a
// column is compressed again only from the last snapshot before its first changed byte, and
// not at all when it is unchanged. The output is always exactly deflateRaw()'s.

#include "automerge/codec/bytes.h"

#include <memory>
#include <vector>

namespace automerge::codec {

class ResumableDeflate {
public:
    ResumableDeflate();
    ResumableDeflate(ResumableDeflate&&) noexcept;
    ResumableDeflate& operator=(ResumableDeflate&&) noexcept;
    ~ResumableDeflate();

    // deflateRaw(data); keeps `data` for the next call.
    Bytes run(Bytes data);
    void clear();

    // Input read between snapshots, and input a snapshot must be followed by in both the old and
    // the new column (the compressor reads up to a whole window ahead; see the .cpp).
    static constexpr std::size_t kSnapshotSpacing = 256 * 1024;
    static constexpr std::size_t kReadAhead = 64 * 1024;

private:
    struct Stream;
    struct Snapshot {
        std::size_t in = 0;  // input bytes the compressor had read
        std::size_t out = 0; // output bytes it had written
        std::unique_ptr<Stream> stream;
    };

    Bytes input_;
    Bytes output_;
    std::vector<Snapshot> snapshots_; // ascending `in`
};

} // namespace automerge::codec
