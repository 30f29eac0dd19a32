#pragma once

// Delta columns: each non-null value is stored as the difference from the previous non-null
// one (the first from zero), run-length encoded as signed LEB128. Arithmetic wraps so that
// unsigned 64-bit counters survive the round trip.

#include "automerge/codec/rle.h"

namespace automerge::codec {

class DeltaEncoder {
public:
    void append(std::uint64_t v) {
        rle_.append(static_cast<std::int64_t>(v - last_));
        last_ = v;
    }
    void appendNull() { rle_.appendNull(); }
    void append(const std::optional<std::uint64_t>& v) {
        if (v)
            append(*v);
        else
            appendNull();
    }
    bool hasValues() const { return rle_.hasValues(); }
    Bytes finish() { return rle_.finish(); }
    const Bytes& view() { return rle_.view(); }
    void reset() {
        rle_.reset();
        last_ = 0;
    }

private:
    RleEncoder<IntValues> rle_;
    std::uint64_t last_ = 0;
};

class DeltaDecoder {
public:
    DeltaDecoder() = default;
    explicit DeltaDecoder(ByteView data, bool canonical = false) : rle_(data, canonical) {}
    // The decoder only views its bytes: a temporary buffer would be gone before the first read.
    explicit DeltaDecoder(const Bytes&&, bool = false) = delete;

    bool hasMore() const { return rle_.hasMore(); }
    std::optional<std::uint64_t> next() {
        auto d = rle_.next();
        if (!d)
            return std::nullopt;
        last_ += static_cast<std::uint64_t>(*d);
        return last_;
    }

private:
    RleDecoder<IntValues> rle_;
    std::uint64_t last_ = 0;
};

} // namespace automerge::codec
