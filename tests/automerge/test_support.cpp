/*
 * Reads fixture files and their JSON sidecars, converts bytes to and from hex by way of ActorId,
 * and takes a document chunk apart to build it anew with its columns inflated. Both chunk
 * functions at the end run the same pass over the chunk: one keeps the rebuilt bytes, the other
 * only the flag that the pass raises on a compressed column. Input that is not exactly one
 * document chunk makes both throw.
 */
#include "test_support.h"

#include "automerge/codec/chunk.h"
#include "automerge/codec/leb128.h"
#include "script.h"

#include <stdexcept>

namespace automerge::test {

using namespace codec;

std::string fixturePath(const std::string& name) {
    return std::string(QUORVA_FIXTURES_DIR) + "/automerge/" + name;
}

std::vector<std::uint8_t> readFixture(const std::string& name) {
    return tool::readFile(fixturePath(name));
}

tool::Json readSidecar(const std::string& fixtureName) {
    auto bytes = readFixture(fixtureName + ".json");
    return tool::Json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> fromHex(const std::string& hex) {
    return ActorId::fromHex(hex).bytes();
}

std::string toHex(const std::vector<std::uint8_t>& bytes) {
    return ActorId(bytes).hex();
}

namespace {

struct Column {
    std::uint64_t spec;
    Bytes data;
};

// Parses a document chunk's frame; `inflate` undoes compressed columns.
Bytes rewrite(const Bytes& chunk, bool inflate, bool* sawCompressed) {
    auto chunks = splitChunks(chunk);
    if (chunks.size() != 1 || chunks[0].type != ChunkType::Document)
        throw std::runtime_error("not a single document chunk");
    ByteView body = chunks[0].body();
    Reader r(body);
    std::size_t start = r.position();
    std::uint64_t actors = r.uleb();
    for (std::uint64_t i = 0; i < actors; ++i)
        r.lengthPrefixed();
    std::uint64_t heads = r.uleb();
    r.take(heads * 32);
    // Actors and heads do not depend on how columns are stored, so their bytes are copied
    // unchanged.
    Bytes out(body.begin() + static_cast<std::ptrdiff_t>(start),
              body.begin() + static_cast<std::ptrdiff_t>(r.position()));
    // Both directories come before the data of either, so the lengths wait here until the data is
    // taken in the same order.
    std::vector<Column> dirs[2];
    std::vector<std::uint64_t> lengths[2];
    for (int d = 0; d < 2; ++d) {
        std::uint64_t n = r.uleb();
        for (std::uint64_t i = 0; i < n; ++i) {
            dirs[d].push_back({r.uleb(), {}});
            lengths[d].push_back(r.uleb());
        }
    }
    for (int d = 0; d < 2; ++d)
        for (std::size_t i = 0; i < dirs[d].size(); ++i) {
            ByteView data = r.take(lengths[d][i]);
            if (dirs[d][i].spec & 8) {
                *sawCompressed = true;
                if (inflate) {
                    dirs[d][i].data = inflateRaw(data, 1 << 28);
                    // The bit of value 8 marks compressed data and must go once the data is
                    // inflated: a spec of 13 becomes 5.
                    dirs[d][i].spec &= ~std::uint64_t{8};
                    continue;
                }
            }
            dirs[d][i].data.assign(data.begin(), data.end());
        }
    for (int d = 0; d < 2; ++d) {
        writeUleb(out, dirs[d].size());
        for (const Column& c : dirs[d]) {
            writeUleb(out, c.spec);
            // The size of the data as it is held now, which for an inflated column replaces the
            // length that was read.
            writeUleb(out, c.data.size());
        }
    }
    for (int d = 0; d < 2; ++d)
        for (const Column& c : dirs[d])
            append(out, c.data);
    append(out, r.rest());
    return writeChunk(ChunkType::Document, out);
}

} // namespace

std::vector<std::uint8_t> inflateDocument(const std::vector<std::uint8_t>& chunk) {
    bool saw = false;
    return rewrite(chunk, true, &saw);
}

bool hasCompressedColumns(const std::vector<std::uint8_t>& chunk) {
    bool saw = false;
    rewrite(chunk, false, &saw);
    return saw;
}

} // namespace automerge::test
