#pragma once

// The one set of DEFLATE parameters every compressed column is written with. Changing any of
// them changes the bytes of every saved file.

namespace automerge::codec::deflate_params {

// The fastest level: saves happen on every edit, and readers accept any valid stream.
inline constexpr int kLevel = 1;
inline constexpr int kWindowBits = -15; // raw DEFLATE, 32 KiB window, no wrapper
inline constexpr int kMemLevel = 8;

} // namespace automerge::codec::deflate_params
