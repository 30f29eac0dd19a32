#pragma once

// Rebuilds changes from the op set: predecessors come from successor lists, delete operations
// are recreated from the successors nobody stored, and each operation is given to the change
// whose counter range holds it.

#include "automerge/opset/change.h"
#include "automerge/opset/history.h"
#include "automerge/opset/op_set.h"

#include <functional>
#include <memory>
#include <span>

namespace automerge::detail {

struct ChangeLayout;

// Which operations make up which change, worked out once for all records; then each change can
// be rebuilt on its own, by several threads at once. Checks what rebuildChanges() checks.
// The op set and the records must outlive it and not change while it is in use.
class ChangeRebuilder {
public:
    ChangeRebuilder(const OpSet& ops, std::span<const ChangeRecord> records, PendingRange pending);
    ChangeRebuilder(const ChangeRebuilder&) = delete;
    ChangeRebuilder& operator=(const ChangeRebuilder&) = delete;
    ~ChangeRebuilder();

    // Change `c` into `change` (which may hold an earlier change: its buffers are reused), as
    // rebuildChanges() gives it. Safe to call from several threads with different `change`s.
    void build(std::uint32_t c, ChangeData& change) const;

private:
    const OpSet& ops_;
    std::span<const ChangeRecord> records_;
    std::unique_ptr<ChangeLayout> layout_;
};

// Calls `fn(index, change)` for every record (or only those with wanted[index]) in record
// order. The change's deps are left empty for the caller (hashes may still be unknown);
// actor numbers are the op set's. When all changes are rebuilt, every operation must fall
// into exactly one change (throws Error otherwise). Records' startOp is not read: it is
// derived from the dependencies' max op, as the document format requires.
void rebuildChanges(const OpSet& ops, std::span<const ChangeRecord> records, PendingRange pending,
                    const std::vector<bool>* wanted,
                    const std::function<void(std::uint32_t, ChangeData&)>& fn);

} // namespace automerge::detail
