/*
 * Turns day items into chart bars, copying them one to one when they fit and merging them by week,
 * month or year when they don't. group() first counts the bars a period would give through
 * periodStarts(), then walks the days again and lets add() sum them into the last bar. Both passes
 * compare a day with the latest period start alone, so the days must come in date order.
 */
#include "shared/reports/ReportChartBars.h"

#include <QDate>

#include <array>

namespace quorva {

namespace {

QDate periodStart(QDate day, ReportChartPeriod period, Qt::DayOfWeek firstDayOfWeek) {
    switch (period) {
    case ReportChartPeriod::day:
        return day;
    case ReportChartPeriod::week:
        // Steps back to the latest firstDayOfWeek on or before the day. For a Wednesday (3) with
        // Monday first (1), (3 - 1 + 7) % 7 = 2 days; with Sunday first (7), (3 - 7 + 7) % 7 = 3.
        return day.addDays(-((day.dayOfWeek() - static_cast<int>(firstDayOfWeek) + 7) % 7));
    case ReportChartPeriod::month:
        return {day.year(), day.month(), 1};
    case ReportChartPeriod::year:
        return {day.year(), 1, 1};
    }
    return day;
}

QList<QDate> periodStarts(const QList<ReportDayItem>& days, ReportChartPeriod period,
                          Qt::DayOfWeek firstDayOfWeek, const QTimeZone& zone) {
    QList<QDate> starts;
    for (const ReportDayItem& day : days) {
        const QDate start = periodStart(day.date.toTimeZone(zone).date(), period, firstDayOfWeek);
        if (starts.isEmpty() || starts.last() != start)
            starts.append(start);
    }
    return starts;
}

void add(ReportChartBar& bar, const ReportDayItem& day) {
    bar.totalHours += day.totalHours;
    for (const ReportDayTagSegment& segment : day.tagSegments) {
        // Both fields are optional, and two empty ones compare equal, so untagged segments merge
        // as well.
        auto same =
            std::find_if(bar.tagSegments.begin(), bar.tagSegments.end(), [&](const ReportDayTagSegment& s) {
                return s.tagName == segment.tagName && s.tagColor == segment.tagColor;
            });
        if (same == bar.tagSegments.end())
            bar.tagSegments.append(segment);
        else
            same->hours += segment.hours;
    }
}

} // namespace

ReportChartBars ReportChartBars::group(const QList<ReportDayItem>& days, Qt::DayOfWeek firstDayOfWeek,
                                       const QTimeZone& zone) {
    ReportChartBars grouped;
    if (days.size() <= kMaxBars) {
        for (const ReportDayItem& day : days)
            grouped.bars.append({day.date, day.totalHours, day.tagSegments});
        return grouped;
    }
    constexpr std::array periods{ReportChartPeriod::week, ReportChartPeriod::month, ReportChartPeriod::year};
    // Stands when even years give more than kMaxBars bars; the limit is then exceeded rather than
    // days dropped.
    grouped.period = ReportChartPeriod::year;
    for (const ReportChartPeriod period : periods) {
        if (periodStarts(days, period, firstDayOfWeek, zone).size() <= kMaxBars) {
            grouped.period = period;
            break;
        }
    }
    QDate current;
    for (const ReportDayItem& day : days) {
        const QDate start = periodStart(day.date.toTimeZone(zone).date(), grouped.period, firstDayOfWeek);
        if (grouped.bars.isEmpty() || start != current) {
            current = start;
            grouped.bars.append({start.startOfDay(zone), 0, {}});
        }
        add(grouped.bars.last(), day);
    }
    return grouped;
}

} // namespace quorva
