#pragma once

// Change chunks (type 1): encoding a change, and reading one back.

#include "automerge/codec/bytes.h"
#include "automerge/opset/change.h"

namespace automerge::format {

// The body of the change chunk; the chunk hash of it is the change hash.
codec::Bytes encodeChangeBody(const detail::ChangeData& change);
// The same into `out` (replacing what it held), whose memory can then serve change after change.
void encodeChangeBody(const detail::ChangeData& change, codec::Bytes& out);

// Reads a change chunk body (an empty message reads as no message). Strings and values in the result point
// into `body`. The change must be in the one encoding this engine (and the reference) writes for it;
// otherwise the document could not be saved and loaded again with the same hash.
detail::ChangeData parseChangeBody(codec::ByteView body);

} // namespace automerge::format
