#pragma once

#include "shared/models/TimeRecord.h"
#include "shared/widgets/WidgetCalendar.h"
#include "shared/widgets/WidgetDayTotal.h"
#include "shared/widgets/WidgetPeriod.h"
#include "shared/widgets/WidgetPeriodSummary.h"
#include "shared/widgets/WidgetTag.h"
#include "shared/widgets/WidgetTimer.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>

namespace quorva {

// The widget snapshot: everything a widget draws, in one JSON file, without the data folder.
struct WidgetData {
    QList<WidgetTimer> runningTimers;
    // Today's completed records: their number and summed duration in seconds.
    qint64 todayRecordsCount = 0;
    double todayCompletedDuration = 0;
    // Most recent first, at most WidgetDataConstants::maxRecentTags.
    QList<WidgetTag> recentTags;
    // Completed time per day and tag over the window of all periods.
    QList<WidgetDayTotal> dailyTotals;
    // The tags the totals and the running timers refer to.
    QList<WidgetTag> summaryTags;
    QDateTime lastUpdated = distantPast();

    // What a snapshot without "lastUpdated" reads as: the first instant of year 1, UTC.
    static QDateTime distantPast();

    bool hasRunningTimers() const { return !runningTimers.isEmpty(); }
    qsizetype runningTimersCount() const { return runningTimers.size(); }

    // Today's completed time plus the running timers' time since the start of the day containing
    // `at`; a timer started before midnight counts from midnight.
    double todayTotal(const QDateTime& at, const WidgetCalendar& calendar) const;
    // How the snapshot reads after midnight when nothing was rebuilt: today's count and completed
    // time are 0, everything else stays.
    WidgetData rolledOver() const;

    // Completed records summed per start day and tag; a record past midnight counts whole on the
    // day it started. Ordered by day, then tag id text with untagged first.
    static QList<WidgetDayTotal> dailyTotalsFrom(const QList<TimeRecord>& records,
                                                 const WidgetCalendar& calendar);
    // Rows per tag of the period containing `at`: the daily totals inside it plus the running
    // timers that started inside it.
    WidgetPeriodSummary summary(WidgetPeriod period, const QDateTime& at,
                                const WidgetCalendar& calendar) const;

    // All seven keys, never the legacy "todayTotalDuration".
    QJsonObject toJson() const;
    // Compact JSON with sorted keys: the bytes of the snapshot file.
    QByteArray encoded() const;
    // Throws JsonDecodingError. Each snapshot key may be missing or null; "todayTotalDuration" is read
    // when "todayCompletedDuration" is not there. Unknown keys are ignored.
    static WidgetData fromJson(const QJsonValue& json);
    static WidgetData decode(const QByteArray& bytes);

    friend bool operator==(const WidgetData&, const WidgetData&) = default;
};

} // namespace quorva
