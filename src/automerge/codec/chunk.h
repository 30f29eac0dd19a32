#pragma once

// The chunk container: magic, checksum, type, length, body.

#include "automerge/codec/bytes.h"
#include "automerge/codec/huge_pages.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace automerge::codec {

enum class ChunkType : std::uint8_t { Document = 0, Change = 1, CompressedChange = 2, Bundle = 3 };

using Sha256 = std::array<std::uint8_t, 32>;

struct Chunk {
    ChunkType type = ChunkType::Document;
    // A compressed change is presented as a plain change whose body was inflated.
    ByteView body() const { return inflatedBody.empty() && !wasCompressed ? view : ByteView(inflatedBody); }
    Sha256 hash{}; // SHA-256 of type, length and body; for a change this is the change hash

    ByteView view;
    Bytes inflatedBody;
    bool wasCompressed = false;
};

// Splits a file into chunks, verifying magic bytes, lengths and checksums.
std::vector<Chunk> splitChunks(ByteView file);

Sha256 chunkHash(ChunkType type, ByteView body);
// The whole chunk: magic, checksum, type, length, body.
Bytes writeChunk(ChunkType type, ByteView body, Sha256* hashOut = nullptr);

Sha256 sha256(ByteView a, ByteView b, ByteView c);

// Raw DEFLATE (no zlib or gzip wrapper).
Bytes deflateRaw(ByteView data);
// Inflates a raw DEFLATE stream; fails on damaged data, trailing data or more than `limit` bytes.
Bytes inflateRaw(ByteView data, std::size_t limit);
struct InflatedBuffer {
    LargeBlock<std::uint8_t> data;
    std::size_t size = 0;
    ByteView view() const { return {data.get(), size}; }
};
InflatedBuffer inflateRawBuffer(ByteView data, std::size_t limit);

void randomBytes(std::uint8_t* out, std::size_t n);

} // namespace automerge::codec
