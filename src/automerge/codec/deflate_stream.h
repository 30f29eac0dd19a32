#pragma once

// The one set of DEFLATE parameters every compressed column is written with (changing any of
// them changes the bytes of every saved file), and the compressor each thread keeps for them.

struct z_stream_s;

namespace automerge::codec {

namespace deflate_params {
// The fastest level: saves happen on every edit, and readers accept any valid stream.
inline constexpr int kLevel = 1;
inline constexpr int kWindowBits = -15; // raw DEFLATE, 32 KiB window, no wrapper
inline constexpr int kMemLevel = 8;
} // namespace deflate_params

// The calling thread's compressor, reset for a new stream. A fresh one allocates and touches
// about 256 KiB, more than the columns of a small document hold; a reset one writes the same
// bytes. It stays the thread's: use it for one stream at a time and do not end it.
z_stream_s& threadDeflateStream();

} // namespace automerge::codec
