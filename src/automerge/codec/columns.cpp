/*
 * Reads and writes the columns of a chunk: a directory of specs and lengths, and apart from it the
 * column bytes in the same order. On reading, readDirectory checks the entries first, and load
 * then uses them to cut the data into views. Those views point into the caller's bytes or into
 * buffers the Columns object keeps, so both must outlive what get returns.
 */
#include "automerge/codec/columns.h"

#include "automerge/codec/chunk.h"

#include <algorithm>
#include <cstring>

namespace automerge::codec {

std::vector<Columns::Entry> Columns::readDirectory(Reader& header, std::span<const ColumnSpec> known,
                                                   bool allowDeflate) {
    std::uint64_t count = header.uleb();
    // An entry takes at least two bytes, one for the spec and one for the length, so 10 bytes left
    // allow 5 columns at most. This also bounds the reserve below.
    if (count > header.remaining() / 2)
        throw Error("column count exceeds the chunk");
    std::vector<Entry> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t rawSpec = header.uleb();
        if (rawSpec > 0xffffffffu)
            throw Error("column spec out of range");
        Entry e{ColumnSpec::fromRaw(static_cast<std::uint32_t>(rawSpec)), header.uleb()};
        if (e.spec.deflated() && !allowDeflate)
            throw Error("compressed column in a change chunk");
        // Compared without the deflate bit and strictly, so a plain 0x12 after a compressed 0x1a
        // is a duplicate and fails.
        if (!out.empty() && out.back().spec.normalized() >= e.spec.normalized())
            throw Error("columns out of order");
        bool isKnown = std::any_of(known.begin(), known.end(),
                                   [&](ColumnSpec k) { return k.raw == e.spec.normalized(); });
        if (!isKnown)
            throw Error("unsupported column " + std::to_string(e.spec.normalized()));
        out.push_back(e);
    }
    return out;
}

void Columns::load(const std::vector<Entry>& directory, Reader& data, std::size_t inflateLimit) {
    columns_.clear();
    for (const Entry& e : directory) {
        ByteView bytes = data.take(e.length);
        if (e.spec.deflated()) {
            inflated_.push_back(inflateRawBuffer(bytes, inflateLimit));
            // One budget covers all compressed columns: with a limit of 100, a first column of 60
            // bytes leaves 40 for the rest.
            inflateLimit -= inflated_.back().size;
            bytes = inflated_.back().view();
        }
        columns_.emplace_back(e.spec.normalized(), bytes);
    }
}

ByteView Columns::get(ColumnSpec spec) const {
    // Stored specs have the deflate bit cleared, so the spec asked for must not carry it.
    for (const auto& [s, data] : columns_)
        if (s == spec.raw)
            return data;
    return {};
}

void ColumnWriter::add(ColumnSpec spec, Bytes data) {
    if (data.empty())
        return;
    auto pos = std::find_if(columns_.begin(), columns_.end(),
                            [&](const auto& c) { return c.first.normalized() > spec.normalized(); });
    columns_.emplace(pos, spec, std::move(data));
}

std::size_t ColumnWriter::dataSize() const {
    std::size_t n = 0;
    for (const auto& c : columns_)
        n += c.second.size();
    return n;
}

// The raw spec goes out, deflate bit included, with the stored size; writeData must follow the
// same order for the lengths to fit.
void ColumnWriter::writeDirectory(Bytes& out) const {
    writeUleb(out, columns_.size());
    for (const auto& [spec, data] : columns_) {
        writeUleb(out, spec.raw);
        writeUleb(out, data.size());
    }
}

void ColumnWriter::writeData(Bytes& out) const {
    for (const auto& [spec, data] : columns_)
        append(out, data);
}

} // namespace automerge::codec
