// The column codecs: canonical encodings from the format description, and the malformed
// inputs each must refuse.

#include "automerge/codec/boolean.h"
#include "automerge/codec/chunk.h"
#include "automerge/codec/delta.h"
#include "automerge/codec/leb128.h"
#include "automerge/codec/resumable_deflate.h"
#include "automerge/codec/rle.h"
#include "automerge/codec/value_column.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace automerge::test {
namespace {

using namespace codec;

// Takes ints so the tables can write 0xff without a cast. Each value is narrowed to its low eight
// bits, so entries should stay between 0 and 255.
Bytes bytesOf(std::initializer_list<int> v) {
    Bytes out;
    for (int b : v)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// LEB128 stores seven bits per byte, lowest first, with the top bit set on each byte but the last.
// 300 is 2 * 128 + 44, so it becomes 0x2c with the top bit set (0xac), then 0x02. The largest
// 64-bit value fills nine bytes with 63 bits and leaves one bit for a tenth.
TEST(Leb128, UnsignedEncodingsAreMinimalAndRoundTrip) {
    struct Case {
        std::uint64_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, bytesOf({0x00})},
        {127, bytesOf({0x7f})},
        {128, bytesOf({0x80, 0x01})},
        {300, bytesOf({0xac, 0x02})},
        {std::numeric_limits<std::uint64_t>::max(),
         bytesOf({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01})},
    };
    for (const Case& c : cases) {
        Bytes out;
        writeUleb(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
        // The size is computed apart from the writing, so the two must be held to the same answer.
        EXPECT_EQ(ulebSize(c.value), c.bytes.size());
        Reader r(c.bytes);
        EXPECT_EQ(r.uleb(), c.value);
        // Reading the right value is not enough: a reader that stopped early or went on too far
        // would misplace whatever follows in a column.
        EXPECT_TRUE(r.atEnd());
    }
}

// Bit 6 of the last byte is the sign and is extended upwards. That is why 64 needs two bytes: 0x40
// alone reads as -64, so 64 is written 0xc0 0x00. In the same way 0xbf 0x7f is 63 - 128 = -65.
TEST(Leb128, SignedEncodingsAreTwosComplementAndRoundTrip) {
    struct Case {
        std::int64_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {-1, bytesOf({0x7f})},
        {63, bytesOf({0x3f})},
        {64, bytesOf({0xc0, 0x00})},
        {-64, bytesOf({0x40})},
        {-65, bytesOf({0xbf, 0x7f})},
        {100, bytesOf({0xe4, 0x00})},
        {1700000000, bytesOf({0x80, 0xe2, 0xcf, 0xaa, 0x06})},
        {std::numeric_limits<std::int64_t>::min(),
         bytesOf({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7f})},
        {std::numeric_limits<std::int64_t>::max(),
         bytesOf({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00})},
    };
    for (const Case& c : cases) {
        Bytes out;
        writeSleb(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
        EXPECT_EQ(slebSize(c.value), c.bytes.size());
        Reader r(c.bytes);
        EXPECT_EQ(r.sleb(), c.value);
        EXPECT_TRUE(r.atEnd());
    }
}

TEST(Leb128, MalformedInputsAreRefused) {
    struct Case {
        const char* name;
        bool isSigned;
        Bytes bytes;
        const char* error;
    };
    // Nine bytes carry 63 bits, so the tenth has room for bit 63 alone. Unsigned, 0x02 there would
    // set bit 64. Signed, the tenth byte must be 0x00 or 0x7f, since its other bits have to repeat
    // the sign; 0x01 sets bit 63 but claims a positive number. An overlong form is one whose last
    // byte adds nothing, as 0xff 0x7f for -1, which 0x7f says alone.
    const Case cases[] = {
        {"overlong unsigned zero", false, bytesOf({0x80, 0x00}), "overlong LEB128 encoding"},
        {"overlong unsigned one", false, bytesOf({0x81, 0x80, 0x00}), "overlong LEB128 encoding"},
        {"unsigned past 64 bits", false,
         bytesOf({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}),
         "LEB128 value does not fit in 64 bits"},
        {"unsigned eleven bytes", false,
         bytesOf({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 0x00}),
         "LEB128 value does not fit in 64 bits"},
        {"unsigned cut short", false, bytesOf({0x80}), "not enough data"},
        {"empty", false, Bytes{}, "not enough data"},
        {"overlong signed zero", true, bytesOf({0x80, 0x00}), "overlong LEB128 encoding"},
        {"overlong signed minus one", true, bytesOf({0xff, 0x7f}), "overlong LEB128 encoding"},
        {"signed past 64 bits", true, bytesOf({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
         "LEB128 value does not fit in 64 bits"},
        {"signed cut short", true, bytesOf({0xc0}), "not enough data"},
    };
    for (const Case& c : cases) {
        Reader r(c.bytes);
        // The message is compared as well as the throw, so an input refused for the wrong reason
        // fails too. An exception of another type leaves the loop and fails the test.
        try {
            if (c.isSigned)
                r.sleb();
            else
                r.uleb();
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.name;
        }
    }
}

using Seq = std::vector<std::optional<std::uint64_t>>;

// An empty optional is appended as a null. The bytes are complete once finish() has written out
// the run still being gathered.
Bytes encodeUints(const Seq& values) {
    UintEncoder enc;
    for (const auto& v : values)
        enc.append(v);
    return enc.finish();
}

// Reads until the column is used up. Errors thrown by the decoder pass through, so callers can
// wrap the whole call in EXPECT_THROW.
Seq decodeUints(const Bytes& data) {
    UintDecoder dec(data);
    Seq out;
    while (dec.hasMore())
        out.push_back(dec.next());
    return out;
}

// Each run starts with a signed LEB128 count: a positive n repeats the next value n times, a
// negative one (0x7d is -3) introduces that many literal values, and zero introduces a null run
// whose length follows. So 1, 2, 2, 3 is a literal of one (7f 01), a run of two (02 02) and
// another literal of one (7f 03).
TEST(Rle, WritesTheOneCanonicalEncoding) {
    const std::pair<Seq, Bytes> cases[] = {
        {{}, {}},
        {{5}, bytesOf({0x7f, 0x05})},
        {{5, 5}, bytesOf({0x02, 0x05})},
        {{1, 2, 2, 3}, bytesOf({0x7f, 0x01, 0x02, 0x02, 0x7f, 0x03})},
        {{std::nullopt, std::nullopt, 3}, bytesOf({0x00, 0x02, 0x7f, 0x03})},
        {{1, 2, 3}, bytesOf({0x7d, 0x01, 0x02, 0x03})},
        {{std::nullopt}, bytesOf({0x00, 0x01})},
        {{1, std::nullopt, 1}, bytesOf({0x7f, 0x01, 0x00, 0x01, 0x7f, 0x01})},
        {{7, 7, 7, 8, 9, 9}, bytesOf({0x03, 0x07, 0x7f, 0x08, 0x02, 0x09})},
    };
    for (const auto& [values, bytes] : cases) {
        // Compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(toHex(encodeUints(values)), toHex(bytes));
        EXPECT_EQ(decodeUints(bytes), values);
    }
}

TEST(Rle, ReadsRunsAsTheyComeAndRefusesEmptyNullRuns) {
    // Not what we write, but a valid reading: a repeat run of one.
    EXPECT_EQ(decodeUints(bytesOf({0x01, 0x05, 0x01, 0x05})), (Seq{5, 5}));
    // The first zero announces a null run and the second gives its length as zero, so the run
    // would hold no value at all.
    EXPECT_THROW(decodeUints(bytesOf({0x00, 0x00})), Error);
    EXPECT_THROW(decodeUints(bytesOf({0x7e, 0x01})), Error); // literal of two, one value present
}

// The expected hex reads as 7f (one literal), 04 and the four bytes of "tags", then 02 (a run of
// two), 05 and the bytes of "title" once, then 00 01 for a single null.
TEST(Rle, StringsAreLengthPrefixedUtf8) {
    StringEncoder enc;
    enc.append(std::string_view("tags"));
    enc.append(std::string_view("title"));
    enc.append(std::string_view("title"));
    enc.appendNull();
    Bytes data = enc.finish();
    EXPECT_EQ(toHex(data), "7f047461677302057469746c650001");
    // The run header and the length are sound here: one literal of two bytes. 0xc3 opens a
    // two-byte character but 0x28 cannot continue it, so the text check is what has to refuse it.
    const Bytes invalidUtf8 = bytesOf({0x7f, 0x02, 0xc3, 0x28});
    StringDecoder dec(invalidUtf8);
    EXPECT_THROW(dec.next(), Error); // invalid UTF-8
}

// Each value is stored as its difference from the last value that was not null, starting from
// zero, and the differences are run-length encoded. 2, 1, 4, 3 becomes +2, -1, +3, -1, a literal
// of four; 1, null, 3 becomes +1, null, +2 because the null leaves the base at 1. A steady count
// such as 1, 2, 3, 4 shrinks to one run of +1.
TEST(Delta, StoresDifferencesAndLetsNullsKeepTheBase) {
    const std::pair<std::vector<std::optional<std::uint64_t>>, Bytes> cases[] = {
        {{1, 2, 3, 4}, bytesOf({0x04, 0x01})},
        {{2, 1, 4, 3}, bytesOf({0x7c, 0x02, 0x7f, 0x03, 0x7f})},
        {{1, std::nullopt, 3}, bytesOf({0x7f, 0x01, 0x00, 0x01, 0x7f, 0x02})},
    };
    for (const auto& [values, bytes] : cases) {
        DeltaEncoder enc;
        for (const auto& v : values)
            enc.append(v);
        EXPECT_EQ(toHex(enc.finish()), toHex(bytes));
        DeltaDecoder dec(bytes);
        std::vector<std::optional<std::uint64_t>> back;
        while (dec.hasMore())
            back.push_back(dec.next());
        EXPECT_EQ(back, values);
    }
}

// No value is stored, just run lengths, so the reader has to know which value comes first. A
// column that starts with true therefore opens with a false run of length 0, and no values at all
// give no bytes.
TEST(Boolean, CountsAlternatingRunsStartingWithFalse) {
    const std::pair<std::vector<bool>, Bytes> cases[] = {
        {{}, {}},
        {{false, false, false}, bytesOf({0x03})},
        {{true}, bytesOf({0x00, 0x01})},
        {{false, true, true}, bytesOf({0x01, 0x02})},
        {{true, false, true}, bytesOf({0x00, 0x01, 0x01, 0x01})},
    };
    for (const auto& [values, bytes] : cases) {
        BooleanEncoder enc;
        for (bool v : values)
            enc.append(v);
        EXPECT_EQ(toHex(enc.finish()), toHex(bytes));
        BooleanDecoder dec(bytes);
        std::vector<bool> back;
        while (dec.hasMore())
            back.push_back(dec.next());
        EXPECT_EQ(back, values);
    }
}

// Each metadata entry is the byte length shifted left by four, plus the type code. The timestamp
// takes six bytes, giving 0x69; "hi" gives 0x26; a default RawValue is a null with no bytes,
// giving 0x00. The leading 0x7d counts three literals. The raw column is the values' bytes end to
// end, with no separators.
TEST(Values, MetadataHoldsLengthAndTypeCode) {
    Bytes ts;
    writeSleb(ts, 1700000000123);
    ValueEncoder enc;
    enc.append(RawValue{ts.data(), static_cast<std::uint32_t>(ts.size()), kTimestamp});
    enc.append(RawValue{reinterpret_cast<const std::uint8_t*>("hi"), 2, kStr});
    enc.append(RawValue{});
    EXPECT_EQ(toHex(enc.finishMeta()), "7d692600");
    EXPECT_EQ(toHex(enc.finishRaw()), "fbd095ffbc316869");
}

TEST(Values, MalformedValuesAreRefused) {
    const std::pair<std::uint64_t, Bytes> cases[] = {
        {(1 << 4) | kTrue, bytesOf({0x01})},      // boolean with data
        {(2 << 4) | kInt, bytesOf({0x80, 0x00})}, // overlong int
        {(1 << 4) | kUint, bytesOf({0x80})},      // int cut short
        {(3 << 4) | kF64, bytesOf({1, 2, 3})},    // float not 8 bytes
        {(1 << 4) | kStr, bytesOf({0xff})},       // not UTF-8
        {(9 << 4) | kBytes, bytesOf({1, 2})},     // runs past the raw column
    };
    for (const auto& [meta, raw] : cases) {
        // 0x7f makes a literal run of one, so the metadata column itself is well formed and the
        // refusal must come from the value it describes.
        Bytes metaBytes = bytesOf({0x7f});
        writeUleb(metaBytes, meta);
        // Built outside EXPECT_THROW: making the decoder must succeed, and the error is due when
        // the value is read.
        ValueDecoder dec(metaBytes, raw);
        EXPECT_THROW(dec.next(), Error) << meta;
    }
}

// The offsets changed below follow the frame: four magic bytes, four checksum bytes, the type at
// byte 8, then the body length as LEB128 and the body.
TEST(Chunk, RoundTripsAndChecksItsFrame) {
    Bytes body = bytesOf({1, 2, 3});
    Bytes chunk = writeChunk(ChunkType::Change, body);
    auto chunks = splitChunks(chunk);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(Bytes(chunks[0].body().begin(), chunks[0].body().end()), body);

    auto failsWith = [](Bytes data, const char* error) {
        try {
            splitChunks(data);
            ADD_FAILURE() << "accepted " << toHex(data);
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), error) << toHex(data);
        }
    };
    Bytes badMagic = chunk;
    badMagic[0] ^= 1;
    failsWith(badMagic, "Invalid magic bytes");
    Bytes badChecksum = chunk;
    badChecksum[5] ^= 1;
    failsWith(badChecksum, "bad checksum");
    failsWith(Bytes(chunk.begin(), chunk.end() - 1), "not enough data");
    Bytes trailing = chunk;
    // Chunks may follow one another, so leftover bytes are taken as the start of another chunk and
    // reported as cut short, not ignored.
    trailing.insert(trailing.end(), {0x85, 0x6f});
    failsWith(trailing, "not enough data");
    // Keeps the nine bytes before the length and claims a body of 2^56 - 1 bytes. The length has
    // to be compared with what is left before it is used to reserve or reach memory.
    Bytes hugeLength(chunk.begin(), chunk.begin() + 9);
    hugeLength.insert(hugeLength.end(), {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f});
    failsWith(hugeLength, "not enough data");
    EXPECT_EQ(splitChunks(writeChunk(ChunkType::Bundle, body)).front().type, ChunkType::Bundle);
    Bytes unknownType = chunk;
    // The checksum covers the type byte and is not recomputed here, so the expected message also
    // fixes the order: the type is looked at before the checksum.
    unknownType[8] = 9;
    failsWith(unknownType, "unknown chunk type 9");
}

TEST(Deflate, RawStreamsRoundTripAndDamageIsReported) {
    Bytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i % 7);
    Bytes packed = deflateRaw(data);
    EXPECT_LT(packed.size(), data.size());
    EXPECT_EQ(inflateRaw(packed, 1 << 20), data);
    // Losing the end of the stream must be an error, not a shorter result.
    EXPECT_THROW(inflateRaw(Bytes(packed.begin(), packed.end() - 2), 1 << 20), Error);
    EXPECT_THROW(inflateRaw(packed, 100), Error); // grows past the limit
    // The DEFLATE stream marks its own end, so a byte after it would go unnoticed unless the input
    // is checked to be used up.
    Bytes withTrailing = packed;
    withTrailing.push_back(0);
    EXPECT_THROW(inflateRaw(withTrailing, 1 << 20), Error);
    // A zlib-wrapped stream is not raw DEFLATE.
    EXPECT_THROW(inflateRaw(bytesOf({0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}), 1 << 20), Error);
}

// Column-like data: short records of digits and words, compressible about 5:1.
Bytes columnLikeData(std::size_t size, std::uint32_t seed) {
    static const char* kWords[] = {"startTime", "endTime", "comment", "coding", "review", "tagId", "images"};
    // A fixed seed gives the same data on each run, so a failing edit can be repeated.
    std::mt19937 rng(seed);
    Bytes out;
    // The longest record is 16 bytes, so the one that passes the requested size still fits in the
    // spare 64.
    out.reserve(size + 64);
    while (out.size() < size) {
        std::string record = std::string(kWords[rng() % 7]) + " " + std::to_string(rng() % 100000) + ";";
        out.insert(out.end(), record.begin(), record.end());
    }
    // The last record may be cut in the middle, so that the size is exact.
    out.resize(size);
    return out;
}

TEST(ResumableDeflate, EverySaveWritesWhatAFreshCompressionWrites) {
    // Each step edits the previous input; the kept compressor must give deflateRaw()'s bytes,
    // whether it resumes from a snapshot, starts afresh or reuses its output.
    constexpr std::size_t kSize = 3 * ResumableDeflate::kSnapshotSpacing + 12345;
    // Another seed, so appended or replacing data differs from what the compressor has already
    // seen.
    const Bytes other = columnLikeData(kSize, 7);
    struct Step {
        const char* what;
        std::function<void(Bytes&)> edit;
    };
    // Order matters: the edits pile up on the same data. "unchanged" comes straight after the
    // first run so that the input is identical to the last one, and "grown back" extends what the
    // cut before it left. The insertion leaves the first two snapshot spacings as they were and
    // shifts the bytes behind it by 333.
    const Step steps[] = {
        {"first run", [](Bytes&) {}},
        {"unchanged", [](Bytes&) {}},
        {"last byte changed", [](Bytes& d) { d.back() ^= 1; }},
        {"byte changed within the read-ahead of the end", [](Bytes& d) { d[d.size() - 1000] ^= 1; }},
        {"byte changed in the middle", [](Bytes& d) { d[d.size() / 2] ^= 1; }},
        {"first byte changed", [](Bytes& d) { d[0] ^= 1; }},
        {"bytes inserted after the second snapshot",
         [](Bytes& d) { d.insert(d.begin() + 2 * ResumableDeflate::kSnapshotSpacing + 100, 333, 'x'); }},
        {"appended", [&](Bytes& d) { d.insert(d.end(), other.begin(), other.begin() + 70000); }},
        {"appended a little", [](Bytes& d) { d.push_back('z'); }},
        {"cut just after a snapshot's read-ahead",
         [](Bytes& d) { d.resize(ResumableDeflate::kSnapshotSpacing + ResumableDeflate::kReadAhead + 500); }},
        {"grown back", [&](Bytes& d) { d.insert(d.end(), other.begin(), other.end()); }},
        {"cut to fewer bytes than a snapshot spacing", [](Bytes& d) { d.resize(5000); }},
        {"emptied", [](Bytes& d) { d.clear(); }},
        {"replaced", [&](Bytes& d) { d = other; }},
    };
    // One compressor for all steps, since what it keeps from one run to the next is what is being
    // tested.
    ResumableDeflate deflater;
    Bytes data = columnLikeData(kSize, 1);
    for (const Step& step : steps) {
        step.edit(data);
        EXPECT_EQ(deflater.run(data), deflateRaw(data)) << step.what;
    }
}

TEST(ResumableDeflate, RandomEditsAlwaysMatchAFreshCompression) {
    std::mt19937 rng(99);
    ResumableDeflate deflater;
    Bytes data = columnLikeData(2 * ResumableDeflate::kSnapshotSpacing, 3);
    for (int round = 0; round < 25; ++round) {
        std::size_t at = data.empty() ? 0 : rng() % data.size();
        switch (rng() % 4) {
        case 0:
            // The mask is between 1 and 255, never 0, so the byte really changes.
            data[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            break;
        case 1: {
            Bytes piece = columnLikeData(1 + rng() % 100000, static_cast<std::uint32_t>(round));
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
            break;
        }
        case 2:
            // The end is clamped to the data: with 100 bytes left after the position and a drawn
            // length of 300, the erase stops at the end.
            data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + rng() % 50000)));
            break;
        default:
            break; // unchanged
        }
        // Stops at the first mismatch, as later rounds build on the same compressor and data. The
        // seed is fixed, so the round number is enough to find the edit again.
        ASSERT_EQ(deflater.run(data), deflateRaw(data)) << "round " << round;
    }
}

} // namespace
} // namespace automerge::test
