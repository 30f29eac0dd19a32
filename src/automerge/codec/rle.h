#pragma once

// Run-length encoding of nullable values. The encoder is canonical by construction: maximal
// runs of equal values become repeat runs (never of length one), everything else is gathered
// into single literal runs, and nulls form null runs. The decoder hands out one value at a
// time so that no count read from a file ever sizes an allocation.

#include "automerge/codec/leb128.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace automerge::codec {

struct UintValues {
    using Value = std::uint64_t;
    static void write(Bytes& out, Value v) { writeUleb(out, v); }
    static Value read(Reader& r) { return r.uleb(); }
};

struct IntValues {
    using Value = std::int64_t;
    static void write(Bytes& out, Value v) { writeSleb(out, v); }
    static Value read(Reader& r) { return r.sleb(); }
};

struct StringValues {
    using Value = std::string_view;
    static void write(Bytes& out, Value v) { writeLengthPrefixed(out, asBytes(v)); }
    static Value read(Reader& r) {
        std::string_view s = asText(r.lengthPrefixed());
        if (!isValidUtf8(s))
            throw Error("invalid UTF-8 in a string column");
        return s;
    }
};

template <class Values> class RleEncoder {
public:
    using Value = typename Values::Value;

    void append(Value v) {
        if (count_ > 0 && current_ && *current_ == v) {
            ++count_;
            return;
        }
        flushStretch();
        current_ = v;
        count_ = 1;
        nonNull_ = true;
    }
    void appendNull() {
        if (count_ > 0 && !current_) {
            ++count_;
            return;
        }
        flushStretch();
        current_.reset();
        count_ = 1;
    }
    void append(const std::optional<Value>& v) {
        if (v)
            append(*v);
        else
            appendNull();
    }

    // True when at least one non-null value was appended (all-null columns are left out).
    bool hasValues() const { return nonNull_; }

    Bytes finish() {
        flushStretch();
        flushLiteral();
        return std::move(out_);
    }
    // Flushes and returns the encoded bytes, keeping the buffers for reuse after reset().
    const Bytes& view() {
        flushStretch();
        flushLiteral();
        return out_;
    }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    void reset() {
        out_.clear();
        current_.reset();
        count_ = 0;
        literal_.clear();
        nonNull_ = false;
    }

private:
    void flushStretch() {
        if (count_ == 0)
            return;
        if (!current_) {
            flushLiteral();
            writeSleb(out_, 0);
            writeUleb(out_, count_);
        } else if (count_ >= 2) {
            flushLiteral();
            writeSleb(out_, static_cast<std::int64_t>(count_));
            Values::write(out_, *current_);
        } else {
            literal_.push_back(*current_);
        }
        count_ = 0;
    }
    void flushLiteral() {
        if (literal_.empty())
            return;
        writeSleb(out_, -static_cast<std::int64_t>(literal_.size()));
        for (const Value& v : literal_)
            Values::write(out_, v);
        literal_.clear();
    }

    Bytes out_;
    std::optional<Value> current_;
    std::uint64_t count_ = 0;
    std::vector<Value> literal_;
    bool nonNull_ = false;
};

template <class Values> class RleDecoder {
public:
    using Value = typename Values::Value;

    RleDecoder() = default;
    // `canonical`: refuse any encoding other than the one RleEncoder writes (document columns).
    explicit RleDecoder(ByteView data, bool canonical = false) : reader_(data), canonical_(canonical) {}
    // The decoder only views its bytes: a temporary buffer would be gone before the first read.
    explicit RleDecoder(const Bytes&&, bool = false) = delete;

    bool hasMore() const { return remaining_ > 0 || !reader_.atEnd(); }

    // The next value; null (nullopt) for a null entry, and also once the column is exhausted
    // (a missing column reads as all nulls).
    std::optional<Value> next() {
        if (remaining_ == 0) {
            if (reader_.atEnd())
                return std::nullopt;
            startRun();
        }
        --remaining_;
        switch (kind_) {
        case Kind::Repeat:
            return value_;
        case Kind::Literal: {
            Value v = Values::read(reader_);
            if (canonical_) {
                if (last_ && *last_ == v)
                    throw Error("literal run has equal neighbouring values");
                last_ = v;
            }
            return v;
        }
        case Kind::Null:
            break;
        }
        return std::nullopt;
    }

    // Number of entries in a column, up to `limit` (reading stops there): sizes buffers
    // before decoding without trusting any single count.
    static std::uint64_t count(ByteView data, std::uint64_t limit) {
        RleDecoder d(data);
        std::uint64_t n = 0;
        while (n < limit && !d.reader_.atEnd()) {
            d.startRun();
            if (d.kind_ == Kind::Literal)
                for (std::uint64_t i = 0; i < d.remaining_ && i < limit; ++i)
                    Values::read(d.reader_);
            n += d.remaining_;
            d.remaining_ = 0;
        }
        return std::min(n, limit);
    }

private:
    enum class Kind { Repeat, Literal, Null };

    void startRun() {
        bool hadRun = started_;
        Kind previous = kind_;
        started_ = true;
        std::int64_t n = reader_.sleb();
        if (n > 0) {
            kind_ = Kind::Repeat;
            remaining_ = static_cast<std::uint64_t>(n);
            value_ = Values::read(reader_);
            if (canonical_) {
                if (n < 2)
                    throw Error("repeat run with count < 2");
                if (last_ && *last_ == value_)
                    throw Error("adjacent runs with the same value");
                last_ = value_;
            }
        } else if (n < 0) {
            kind_ = Kind::Literal;
            remaining_ = 0 - static_cast<std::uint64_t>(n);
            if (canonical_ && hadRun && previous == Kind::Literal)
                throw Error("adjacent literal runs");
        } else {
            kind_ = Kind::Null;
            remaining_ = reader_.uleb();
            if (remaining_ == 0)
                throw Error("run of zero nulls in a column");
            if (canonical_ && hadRun && previous == Kind::Null)
                throw Error("adjacent null runs");
            last_.reset();
        }
    }

    Reader reader_;
    std::uint64_t remaining_ = 0;
    Kind kind_ = Kind::Null;
    Value value_{};
    bool canonical_ = false;
    bool started_ = false;
    std::optional<Value> last_; // the value before the next one, for the canonical checks
};

using UintEncoder = RleEncoder<UintValues>;
using UintDecoder = RleDecoder<UintValues>;
using StringEncoder = RleEncoder<StringValues>;
using StringDecoder = RleDecoder<StringValues>;

} // namespace automerge::codec
