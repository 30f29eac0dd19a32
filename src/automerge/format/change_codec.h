#pragma once

// Change chunks (type 1): encoding a change, and reading one back.

#include "automerge/codec/bytes.h"
#include "automerge/codec/chunk.h"
#include "automerge/opset/change.h"

#include <span>

namespace automerge::format {

// The body of the change chunk; the chunk hash of it is the change hash.
codec::Bytes encodeChangeBody(const detail::ChangeData& change);
// The body after its dependencies, appended to `out`: all of it but what depends on the hashes
// of other changes, so it can be encoded before they are known.
void encodeChangeBodyAfterDeps(const detail::ChangeData& change, codec::Bytes& out);
// The change hash of the body made of `deps` and `afterDeps`.
codec::Sha256 changeHash(std::span<const ChangeHash> deps, codec::ByteView afterDeps);

// Reads a change chunk body (an empty message reads as no message). Strings and values in the result point
// into `body`. The change must be in the one encoding this engine (and the reference) writes for it;
// otherwise the document could not be saved and loaded again with the same hash.
detail::ChangeData parseChangeBody(codec::ByteView body);

} // namespace automerge::format
