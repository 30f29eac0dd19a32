#pragma once

// Rebuilds changes from the op set: predecessors come from successor lists, delete operations
// are recreated from the successors nobody stored, and each operation is given to the change
// whose counter range holds it.

#include "automerge/opset/change.h"
#include "automerge/opset/history.h"
#include "automerge/opset/op_set.h"

#include <functional>
#include <span>

namespace automerge::detail {

// Calls `fn(index, change)` for every record (or only those with wanted[index]) in record
// order. The change's deps are left empty for the caller (hashes may still be unknown);
// actor numbers are the op set's. When all changes are rebuilt, every operation must fall
// into exactly one change (throws Error otherwise). Records' startOp is not read: it is
// derived from the dependencies' max op, as the document format requires.
void rebuildChanges(const OpSet& ops, std::span<const ChangeRecord> records, PendingRange pending,
                    const std::vector<bool>* wanted,
                    const std::function<void(std::uint32_t, ChangeData&)>& fn);

} // namespace automerge::detail
