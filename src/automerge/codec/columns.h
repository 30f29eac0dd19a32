#pragma once

// Column specs and the column directory shared by change chunks and document chunks.

#include "automerge/codec/chunk.h"
#include "automerge/codec/leb128.h"

#include <deque>
#include <string>
#include <vector>

namespace automerge::codec {

enum class ColumnType : std::uint8_t {
    Group = 0,
    Actor = 1,
    Uint = 2,
    Delta = 3,
    Boolean = 4,
    String = 5,
    ValueMeta = 6,
    ValueRaw = 7
};

struct ColumnSpec {
    std::uint32_t raw = 0;

    static constexpr std::uint32_t kDeflate = 0x08;
    constexpr ColumnSpec() = default;
    constexpr ColumnSpec(std::uint32_t id, ColumnType type)
        : raw((id << 4) | static_cast<std::uint32_t>(type)) {}
    static constexpr ColumnSpec fromRaw(std::uint32_t r) {
        ColumnSpec s;
        s.raw = r;
        return s;
    }
    constexpr std::uint32_t id() const { return raw >> 4; }
    constexpr ColumnType type() const { return static_cast<ColumnType>(raw & 0x07); }
    constexpr bool deflated() const { return raw & kDeflate; }
    constexpr std::uint32_t normalized() const { return raw & ~kDeflate; }
    friend constexpr bool operator==(ColumnSpec a, ColumnSpec b) { return a.raw == b.raw; }
};

// Op columns of a change chunk (and, with the id and succ columns, of a document chunk).
namespace opcol {
inline constexpr ColumnSpec kObjActor{0, ColumnType::Actor};
inline constexpr ColumnSpec kObjCounter{0, ColumnType::Uint};
inline constexpr ColumnSpec kKeyActor{1, ColumnType::Actor};
inline constexpr ColumnSpec kKeyCounter{1, ColumnType::Delta};
inline constexpr ColumnSpec kKeyString{1, ColumnType::String};
inline constexpr ColumnSpec kIdActor{2, ColumnType::Actor};
inline constexpr ColumnSpec kIdCounter{2, ColumnType::Delta};
inline constexpr ColumnSpec kInsert{3, ColumnType::Boolean};
inline constexpr ColumnSpec kAction{4, ColumnType::Uint};
inline constexpr ColumnSpec kValueMeta{5, ColumnType::ValueMeta};
inline constexpr ColumnSpec kValueRaw{5, ColumnType::ValueRaw};
inline constexpr ColumnSpec kPredCount{7, ColumnType::Group};
inline constexpr ColumnSpec kPredActor{7, ColumnType::Actor};
inline constexpr ColumnSpec kPredCounter{7, ColumnType::Delta};
inline constexpr ColumnSpec kSuccCount{8, ColumnType::Group};
inline constexpr ColumnSpec kSuccActor{8, ColumnType::Actor};
inline constexpr ColumnSpec kSuccCounter{8, ColumnType::Delta};
inline constexpr ColumnSpec kExpand{9, ColumnType::Boolean};
inline constexpr ColumnSpec kMarkName{10, ColumnType::String};
} // namespace opcol

// Change metadata columns of a document chunk.
namespace changecol {
inline constexpr ColumnSpec kActor{0, ColumnType::Actor};
inline constexpr ColumnSpec kSeq{0, ColumnType::Delta};
inline constexpr ColumnSpec kMaxOp{1, ColumnType::Delta};
inline constexpr ColumnSpec kTime{2, ColumnType::Delta};
inline constexpr ColumnSpec kMessage{3, ColumnType::String};
inline constexpr ColumnSpec kDepCount{4, ColumnType::Group};
inline constexpr ColumnSpec kDeps{4, ColumnType::Delta};
inline constexpr ColumnSpec kExtraMeta{5, ColumnType::ValueMeta};
inline constexpr ColumnSpec kExtraRaw{5, ColumnType::ValueRaw};
} // namespace changecol

// A parsed column directory: the data of each listed column (inflated when it was stored
// compressed). Specs must be ascending and known to the caller.
class Columns {
public:
    // Reads the directory (count, then spec and length per column) from `header`.
    struct Entry {
        ColumnSpec spec;
        std::uint64_t length = 0;
    };
    static std::vector<Entry> readDirectory(Reader& header, std::span<const ColumnSpec> known,
                                            bool allowDeflate);

    // Takes each column's data from `data` in directory order, inflating compressed ones.
    void load(const std::vector<Entry>& directory, Reader& data, std::size_t inflateLimit);

    // The data of a column, or an empty view when the column is absent.
    ByteView get(ColumnSpec spec) const;
    // Bytes of all columns after inflation.
    std::uint64_t totalBytes() const {
        std::uint64_t n = 0;
        for (const auto& c : columns_)
            n += c.second.size();
        return n;
    }

private:
    std::vector<std::pair<std::uint32_t, ByteView>> columns_;
    std::deque<InflatedBuffer> inflated_;
};

// Collects encoded columns and writes them in ascending spec order, leaving out empty ones.
class ColumnWriter {
public:
    void add(ColumnSpec spec, Bytes data);
    // Directory then data, each column as added (compressed or not, as its spec says).
    void writeDirectory(Bytes& out) const;
    void writeData(Bytes& out) const;
    std::size_t dataSize() const;

private:
    std::vector<std::pair<ColumnSpec, Bytes>> columns_;
};

} // namespace automerge::codec
