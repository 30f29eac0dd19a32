#pragma once

#include <QFuture>
#include <QObject>

#include <chrono>

namespace quorva {

// Done once every Qt Quick window on screen has drawn its next frame, so that work the first
// screen does not need can wait until the windows show what they hold now. Done on the next turn
// of the event loop when no such window is on screen, and after `longest` at the latest, for a
// window the platform no longer lets draw. Dropped with `context`, which cancels the future.
QFuture<void> nextFrameOfShownWindows(QObject* context, std::chrono::milliseconds longest);

} // namespace quorva
