#pragma once

#include "shared/widgets/WidgetTimer.h"

#include <QJsonObject>
#include <QList>

namespace quorva {

// What a live activity shows: the first few running timers and how many run in all.
struct LiveActivityContent {
    static constexpr qsizetype maxTimers = 8;

    // Keeps the first maxTimers timers; runningCount counts all of them.
    explicit LiveActivityContent(const QList<WidgetTimer>& allTimers);
    LiveActivityContent(QList<WidgetTimer> shownTimers, qint64 runningCount)
        : timers(std::move(shownTimers)), runningCount(runningCount) {}

    QList<WidgetTimer> timers;
    qint64 runningCount = 0;

    QJsonObject toJson() const;
    // Throws JsonDecodingError; both keys are required and taken as they stand, without the limit.
    static LiveActivityContent fromJson(const QJsonValue& json);

    friend bool operator==(const LiveActivityContent&, const LiveActivityContent&) = default;
};

size_t qHash(const LiveActivityContent& content, size_t seed = 0);

} // namespace quorva
