#pragma once

// Bundle chunks (type 3): a batch of changes stored column by column, the way newer versions
// of the reference write them. A bundle holds the changes' metadata and every one of their
// operations, deletes included, each with its predecessors; reading it rebuilds each change as
// its author encoded it, and so its hash.

#include "automerge/codec/bytes.h"
#include "automerge/opset/change.h"

#include <memory>
#include <vector>

namespace automerge::format {

struct BundledChange {
    detail::ChangeData change; // actor numbers index actors(); strings and values point into the body
    ChangeHash hash;
};

struct Bundle {
    std::shared_ptr<const std::vector<ActorId>> actors;
    std::vector<BundledChange> changes; // dependencies before the changes that name them
};

// `body` (and any inflated column, kept in the result) must outlive the result's changes.
Bundle parseBundleBody(codec::ByteView body);

} // namespace automerge::format
