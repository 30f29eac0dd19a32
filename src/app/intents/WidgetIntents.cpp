/*
 * Carries each widget button press to the performer the application shares. An intent holds its id
 * as text, written by the constructor and parsed back in perform(), which then awaits the
 * performer's task, so it finishes only when the start or stop has finished.
 */
#include "app/intents/WidgetIntents.h"

#include "app/intents/WidgetIntentPerforming.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

StartTimerFromWidgetIntent::StartTimerFromWidgetIntent(const std::optional<QUuid>& id) {
    if (id)
        tagId = UuidText::format(*id);
}

QCoro::Task<> StartTimerFromWidgetIntent::perform() const {
    const std::shared_ptr<WidgetIntentPerforming> performer = WidgetIntentPerforming::shared();
    if (!performer)
        co_return;
    // Absent and unreadable ids both become nullopt, so the start still goes ahead, untagged.
    const std::optional<QUuid> id = tagId ? UuidText::parse(*tagId) : std::nullopt;
    QCoro::Task<> started = performer->startTimer(id);
    co_await started;
}

StopTimerFromWidgetIntent::StopTimerFromWidgetIntent(const QUuid& id) : timerId(UuidText::format(id)) {}

QCoro::Task<> StopTimerFromWidgetIntent::perform() const {
    const std::optional<QUuid> id = UuidText::parse(timerId);
    // Unlike a start, a stop has no fallback: without a readable id it ends before asking for the
    // performer.
    if (!id)
        co_return;
    const std::shared_ptr<WidgetIntentPerforming> performer = WidgetIntentPerforming::shared();
    if (!performer)
        co_return;
    QCoro::Task<> stopped = performer->stopTimer(*id);
    co_await stopped;
}

QCoro::Task<> StopAllTimersFromWidgetIntent::perform() const {
    const std::shared_ptr<WidgetIntentPerforming> performer = WidgetIntentPerforming::shared();
    if (!performer)
        co_return;
    // The local shared pointer stays in the coroutine frame, so the performer outlives this await.
    QCoro::Task<> stopped = performer->stopAllTimers();
    co_await stopped;
}

} // namespace quorva
