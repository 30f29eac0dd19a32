#pragma once

// SHA-256, on the processor's SHA instructions where it has them.

#include "automerge/codec/bytes.h"

#include <array>
#include <cstdint>

namespace automerge::codec {

using Sha256 = std::array<std::uint8_t, 32>;

// The SHA-256 of a, b and c one after another.
Sha256 sha256(ByteView a, ByteView b = {}, ByteView c = {});

enum class Sha256Engine { portable, processor };
// Whether this processor has the SHA instructions (Sha256Engine::processor).
bool processorSha256Available();
// With the engine given; processor only where processorSha256Available().
Sha256 sha256With(Sha256Engine engine, ByteView a, ByteView b = {}, ByteView c = {});

} // namespace automerge::codec
