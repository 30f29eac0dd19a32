#pragma once

#include "shared/widgets/LiveActivityContent.h"

#include <QFuture>

#include <optional>

namespace quorva {

// Drives a platform's glanceable view of the running timers. None of the operations fails: a
// controller that cannot start an activity keeps reporting no current content. Called on the main
// thread.
class LiveActivityControlling {
public:
    virtual ~LiveActivityControlling() = default;

    // What the current activity shows; nothing when no activity is active.
    virtual std::optional<LiveActivityContent> currentContent() const = 0;
    virtual void startActivity(const LiveActivityContent& content) = 0;
    virtual QFuture<void> updateActivity(const LiveActivityContent& content) = 0;
    virtual QFuture<void> endActivity() = 0;
};

} // namespace quorva
