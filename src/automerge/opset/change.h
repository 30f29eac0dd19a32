#pragma once

// A change as a list of operations, independent of how it is encoded. Actor numbers in ids
// index `actors()`: a document's actor table for changes rebuilt from a document, or the
// change's own list (author first) for changes read from a change chunk.

#include "automerge/codec/value_column.h"
#include "automerge/opset/ids.h"

#include <optional>
#include <string>
#include <vector>

namespace automerge::detail {

enum Action : std::uint8_t {
    kMakeMap = 0,
    kSet = 1,
    kMakeList = 2,
    kDelete = 3,
    kMakeText = 4,
    kIncrement = 5,
    kMakeTable = 6,
    kMark = 7,
};

inline bool isMake(std::uint8_t action) {
    return action == kMakeMap || action == kMakeList || action == kMakeText || action == kMakeTable;
}

struct ChangeOp {
    Id obj;                  // counter 0: the root map
    Id elem;                 // sequence key when !isMapKey; counter 0: HEAD
    std::string_view mapKey; // map key when isMapKey
    bool isMapKey = false;
    bool insert = false;
    bool expand = false;
    bool hasMarkName = false;
    std::uint8_t action = kSet;
    codec::RawValue value;
    std::string_view markName;
    std::uint32_t predBegin = 0; // into ChangeData::preds
    std::uint32_t predCount = 0;
};

struct ChangeData {
    const std::vector<ActorId>* actorList = nullptr; // when null, ownActors is used
    std::vector<ActorId> ownActors;
    std::uint32_t author = 0;
    std::uint64_t seq = 0;
    std::uint64_t startOp = 1;
    std::int64_t time = 0;
    std::optional<std::string> message;
    std::vector<ChangeHash> deps;
    codec::ByteView extra;
    std::vector<ChangeOp> ops;
    std::vector<Id> preds;

    const std::vector<ActorId>& actors() const { return actorList ? *actorList : ownActors; }
    std::uint64_t maxOp() const { return startOp + ops.size() - 1; }
};

} // namespace automerge::detail
