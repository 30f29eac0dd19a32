#pragma once

// Boolean columns: uLEB counts of alternating runs, the first run counting `false` values.

#include "automerge/codec/leb128.h"

namespace automerge::codec {

class BooleanEncoder {
public:
    void append(bool v) {
        if (v != current_) {
            writeUleb(out_, count_);
            current_ = v;
            count_ = 0;
        }
        ++count_;
        any_ = true;
        anyTrue_ = anyTrue_ || v;
    }
    bool hasValues() const { return any_; }
    bool hasTrue() const { return anyTrue_; }
    Bytes finish() {
        if (count_ > 0)
            writeUleb(out_, count_);
        count_ = 0;
        return std::move(out_);
    }
    const Bytes& view() {
        if (count_ > 0)
            writeUleb(out_, count_);
        count_ = 0;
        return out_;
    }
    void reset() {
        out_.clear();
        current_ = false;
        count_ = 0;
        any_ = anyTrue_ = false;
    }

private:
    Bytes out_;
    bool current_ = false;
    std::uint64_t count_ = 0;
    bool any_ = false;
    bool anyTrue_ = false;
};

class BooleanDecoder {
public:
    BooleanDecoder() = default;
    // `canonical`: only the first count may be 0 (document columns).
    explicit BooleanDecoder(ByteView data, bool canonical = false) : reader_(data), canonical_(canonical) {
        // A lone zero (an empty first run of false, nothing after it) holds no values: versions
        // 3.0 to 3.2 of the reference write it for a document without operations.
        if (data.size() == 1 && data[0] == 0)
            reader_ = Reader(ByteView());
    }
    // The decoder only views its bytes: a temporary buffer would be gone before the first read.
    explicit BooleanDecoder(const Bytes&&, bool = false) = delete;

    bool hasMore() const { return remaining_ > 0 || !reader_.atEnd(); }
    // An exhausted column reads as false.
    bool next() {
        while (remaining_ == 0) {
            if (reader_.atEnd())
                return false;
            remaining_ = reader_.uleb();
            if (canonical_ && remaining_ == 0 && started_)
                throw Error("boolean run of length 0");
            value_ = started_ ? !value_ : false;
            started_ = true;
        }
        --remaining_;
        return value_;
    }

private:
    Reader reader_;
    std::uint64_t remaining_ = 0;
    bool value_ = false;
    bool started_ = false;
    bool canonical_ = false;
};

} // namespace automerge::codec
