#pragma once

#include "shared/reports/ReportData.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace quorva {

// The bars of a report's chart. A page has room for about 90 readable bars, so a long range is
// drawn by week, by month or by year: the finest period that gives at most kMaxBars bars. Up to
// kMaxBars days, the bars are the days as given.
enum class ReportChartPeriod { day, week, month, year };

struct ReportChartBar {
    QDateTime start; // start of the bar's first day in the user's time zone
    double totalHours = 0;
    // Hours per tag, in the order each tag first appears in the period.
    QList<ReportDayTagSegment> tagSegments;
};

struct ReportChartBars {
    static constexpr qsizetype kMaxBars = 92;

    ReportChartPeriod period = ReportChartPeriod::day;
    QList<ReportChartBar> bars;

    // Weeks begin on `firstDayOfWeek`, the user's locale's.
    static ReportChartBars group(const QList<ReportDayItem>& days, Qt::DayOfWeek firstDayOfWeek,
                                 const QTimeZone& zone);
};

} // namespace quorva
