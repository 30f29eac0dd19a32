#pragma once

#include "automerge/document.h"
#include "automerge/format/document_codec.h"
#include "automerge/opset/change.h"
#include "automerge/opset/history.h"
#include "automerge/opset/op_set.h"

#include <functional>
#include <span>

namespace automerge {

struct Document::Impl {
    explicit Impl(ActorId a) : actorId(std::move(a)) {}

    detail::OpSet ops;
    detail::History history;
    ActorId actorId;
    std::uint32_t actor = detail::kNone; // interned on the first local edit

    // Local edits not yet committed: already applied to `ops`, recorded here for the change.
    detail::ChangeData pending;
    std::uint64_t pendingStart = 0;

    // Compressors of the last save's large columns, for the next save.
    mutable format::SaveCache saveCache;

    bool hasPending() const { return !pending.ops.empty(); }
    detail::PendingRange pendingRange() const {
        return hasPending() ? detail::PendingRange{actor, pendingStart} : detail::PendingRange{};
    }

    // ---- loading and merging (document.cpp)
    // With `known` (verified before for this very chunk), the change hashes are taken from it.
    void loadDocumentChunk(codec::ByteView body, const VerifiedChanges* known = nullptr);
    // The hashes and start ops of the history in stored order, bound to `chunkHash`.
    VerifiedChanges verifiedChanges(const std::array<std::uint8_t, 32>& chunkHash) const;
    // The operations of a document chunk (about `rowEstimate` of them), into the empty op set.
    void readOpRows(const format::DocumentChunk& chunk, std::uint64_t rowEstimate);
    // Applies a change whose dependencies are present; `change` may use any actor numbering.
    void applyChange(const detail::ChangeData& change, const ChangeHash& hash);
    void mergeFrom(const Impl& other);
    // Applies changes the way the reference does: in the given order when their
    // dependencies are present, the others queued until they are. Returns the changes that
    // could not be applied because a dependency never arrived.
    struct Incoming {
        detail::ChangeData change;
        ChangeHash hash;
    };
    std::vector<Incoming> applyChanges(std::vector<Incoming> changes);

    // ---- reading and editing (document_edit.cpp)
    std::uint32_t objectIndex(const ObjId& obj) const;
    std::uint32_t mapObject(const ObjId& obj) const;
    std::uint32_t seqObject(const ObjId& obj) const;
    OpId publicId(detail::Id id) const { return {id.counter, ops.actors[id.actor]}; }
    Value valueOf(std::uint32_t opIdx) const;
    // Visible ops (ascending OpId) of a map key, or of the element at a visible index.
    std::vector<std::uint32_t> visibleAtKey(std::uint32_t obj, std::string_view key) const;
    std::vector<std::uint32_t> visibleInRange(std::uint32_t obj, std::size_t begin, std::size_t end) const;
    std::vector<std::pair<std::size_t, std::size_t>> elements(std::uint32_t obj) const;
    // Calls fn(interned key, winning op) for every key of a map holding a value, in key order.
    void forEachVisibleKey(std::uint32_t obj,
                           const std::function<void(std::uint32_t, std::uint32_t)>& fn) const;

    codec::RawValue encode(const ScalarValue& v);
    // Records a local operation and applies it; returns its id.
    detail::Id localOp(detail::ChangeOp op, const std::vector<std::uint32_t>& predOps, std::uint32_t keyIdx);
    // A put of a scalar over the visible ops `visible`, with the reference's no-op rules.
    void putScalar(detail::ChangeOp base, const std::vector<std::uint32_t>& visible, const ScalarValue& value,
                   std::uint32_t keyIdx);
};

} // namespace automerge
