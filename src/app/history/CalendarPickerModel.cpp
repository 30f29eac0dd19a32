/*
 * Keeps two independent things, the selected range as two moments and the month on show, and
 * derives the grid and the period flags from them on each read. A change to either emits
 * gridChanged, so views read those values again. The select methods store a whole-day range and
 * announce it with rangePicked at once, while a drag only stores it and announces it when it ends.
 * Day indexes and row numbers count from the first week row of the month on show, so they hold
 * only until that month changes.
 */
#include "CalendarPickerModel.h"

#include <cmath>

#include "app/components/ViewClock.h"

namespace quorva {

CalendarPickerModel::CalendarPickerModel(QObject* parent)
    : CalendarPickerModel(
          HistoryCalendar::current(), [] { return ViewClock::currentTime(); }, parent) {}

CalendarPickerModel::CalendarPickerModel(HistoryCalendar calendar, Now now, QObject* parent)
    : QObject(parent), m_calendar(std::move(calendar)), m_now(std::move(now)) {
    // Each opening shows the current month, whatever range is selected.
    const QDate day = today();
    // today() needs m_calendar and m_now, both initialised by this point; the year and month have
    // no default of their own.
    m_year = day.year();
    m_month = day.month();
    connect(this, &CalendarPickerModel::rangeChanged, this, &CalendarPickerModel::gridChanged);
    connect(this, &CalendarPickerModel::displayChanged, this, &CalendarPickerModel::gridChanged);
}

// Emits rangeChanged but not rangePicked, so an owner that writes a picked range back does not
// trigger another pick.
void CalendarPickerModel::setStartDate(const QDateTime& start) {
    if (start == m_start)
        return;
    m_start = start;
    emit rangeChanged();
}

// The owner sets the two ends one after the other, so the range may be reversed for a moment in
// between.
void CalendarPickerModel::setEndDate(const QDateTime& end) {
    if (end == m_end)
        return;
    m_end = end;
    emit rangeChanged();
}

bool CalendarPickerModel::isSelected(QDate first, QDate last) const {
    if (!m_start.isValid() || !m_end.isValid())
        return false;
    // The start is compared by day and the end by moment, with under a second of slack: ends at
    // 23:59:59.000 and 23:59:59.999 match, but midnight of the next day is 1000 ms from the former
    // and does not.
    return m_calendar.dayOf(m_start) == first && std::abs(m_calendar.endOfDay(last).msecsTo(m_end)) < 1000;
}

bool CalendarPickerModel::isInRange(QDate day) const {
    if (!m_start.isValid() || !m_end.isValid())
        return false;
    // A reversed range bands nothing.
    return m_calendar.dayOf(m_start) <= day && day <= m_calendar.dayOf(m_end);
}

QVariantList CalendarPickerModel::weeks() const {
    const QDate now = today();
    // An unset end gives a null date. isInRange() is false for every day then, so nothing is
    // rounded either.
    const QDate first = m_start.isValid() ? m_calendar.dayOf(m_start) : QDate();
    const QDate last = m_end.isValid() ? m_calendar.dayOf(m_end) : QDate();
    QVariantList rows;
    for (const QDate& weekStart : weekStarts()) {
        QVariantList days;
        for (int i = 0; i < 7; ++i) {
            const QDate day = weekStart.addDays(i);
            const bool inRange = isInRange(day);
            // Comparing month numbers is enough for inMonth, since the rows reach only into the
            // neighbouring months: with weeks from Monday, March 2024 starts with 26 February,
            // which gets false. A range of one day is rounded on both sides.
            days.append(QVariantMap{
                {QStringLiteral("day"), day.day()},
                {QStringLiteral("inMonth"), day.month() == m_month},
                {QStringLiteral("isToday"), day == now},
                {QStringLiteral("inRange"), inRange},
                {QStringLiteral("roundLeft"), inRange && day == first},
                {QStringLiteral("roundRight"), inRange && day == last},
            });
        }
        rows.append(QVariantMap{
            {QStringLiteral("weekNumber"), m_calendar.weekOfYear(weekStart)},
            {QStringLiteral("selected"), isSelected(weekStart, weekStart.addDays(6))},
            {QStringLiteral("days"), days},
        });
    }
    return rows;
}

// Tests the year on show, which need not be the current one; monthSelected() does the same for the
// month.
bool CalendarPickerModel::yearSelected() const {
    return isSelected(QDate(m_year, 1, 1), QDate(m_year, 12, 31));
}

bool CalendarPickerModel::monthSelected() const {
    const QDate first(m_year, m_month, 1);
    return isSelected(first, QDate(m_year, m_month, first.daysInMonth()));
}

bool CalendarPickerModel::todaySelected() const {
    return isSelected(today(), today());
}

bool CalendarPickerModel::currentWeekSelected() const {
    const QDate start = m_calendar.weekStart(today());
    return isSelected(start, start.addDays(6));
}

// Tests the month of today, whatever month is on show.
bool CalendarPickerModel::currentMonthSelected() const {
    const QDate now = today();
    return isSelected(QDate(now.year(), now.month(), 1), QDate(now.year(), now.month(), now.daysInMonth()));
}

// Takes off the week number column and one row step at the top, then divides by the cell sizes.
// The point (80, 60) becomes (52, 33), so column 2, row 1 and index 9. The gap under a row counts
// as part of that row.
int CalendarPickerModel::dayIndexAt(double x, double y, int weekCount, int dayCount) {
    const double gridX = x - weekColumn;
    const double gridY = y - rowStep;
    // Negative offsets must go before the casts, which cut towards zero: -10 / 25 would otherwise
    // land in column 0.
    if (!(gridX >= 0) || !(gridY >= 0)) // also refuses NaN
        return -1;
    const int column = static_cast<int>(gridX / cell);
    const int row = static_cast<int>(gridY / rowStep);
    // Without the column test, a point right of the grid would give the first day of the next row.
    if (column > 6 || row >= weekCount || row * 7 + column >= dayCount)
        return -1;
    return row * 7 + column;
}

// The days may come in either order, as a drag can run backwards.
void CalendarPickerModel::showRange(QDate a, QDate b) {
    if (b < a)
        std::swap(a, b);
    const QDateTime start = m_calendar.startOfDay(a);
    const QDateTime end = m_calendar.endOfDay(b);
    // The pointer moves many times within one day; the grid is refreshed only when the range
    // really changes.
    if (start == m_start && end == m_end)
        return;
    m_start = start;
    m_end = end;
    emit rangeChanged();
}

// Has no test for an unchanged range: picking the same days again still emits rangePicked.
void CalendarPickerModel::setRange(QDate a, QDate b) {
    if (b < a)
        std::swap(a, b);
    m_start = m_calendar.startOfDay(a);
    m_end = m_calendar.endOfDay(b);
    emit rangeChanged();
    emit rangePicked(m_start, m_end);
}

void CalendarPickerModel::showMonthOf(QDate day) {
    m_year = day.year();
    m_month = day.month();
    emit displayChanged();
}

void CalendarPickerModel::selectDay(int index) {
    const QList<QDate> weeks = weekStarts();
    if (index < 0 || index >= weeks.size() * 7)
        return;
    // Index 9 is row 1, column 2. A day of a neighbouring month can be picked too, and the month
    // on show stays.
    const QDate day = weeks.at(index / 7).addDays(index % 7);
    setRange(day, day);
}

void CalendarPickerModel::selectWeek(int row) {
    const QList<QDate> weeks = weekStarts();
    if (row < 0 || row >= weeks.size())
        return;
    // Takes all seven days, including those outside the month on show.
    setRange(weeks.at(row), weeks.at(row).addDays(6));
}

void CalendarPickerModel::selectYear() {
    setRange(QDate(m_year, 1, 1), QDate(m_year, 12, 31));
}

void CalendarPickerModel::selectMonth() {
    const QDate first(m_year, m_month, 1);
    setRange(first, QDate(m_year, m_month, first.daysInMonth()));
}

void CalendarPickerModel::selectToday() {
    // Read once, so the range and the month on show agree even if midnight passes in between.
    const QDate day = today();
    setRange(day, day);
    showMonthOf(day);
}

void CalendarPickerModel::selectCurrentWeek() {
    const QDate start = m_calendar.weekStart(today());
    setRange(start, start.addDays(6));
    // Shows the month of the week's first day: on Wednesday 1 May 2024, with weeks from Monday,
    // that is April.
    showMonthOf(start);
}

void CalendarPickerModel::selectCurrentMonth() {
    const QDate now = today();
    const QDate first(now.year(), now.month(), 1);
    setRange(first, QDate(now.year(), now.month(), now.daysInMonth()));
    showMonthOf(first);
}

// Moves only the month on show; the selected range stays, as with the other navigation steps.
void CalendarPickerModel::previousMonth() {
    if (m_month == 1) {
        m_month = 12;
        --m_year;
    } else {
        --m_month;
    }
    emit displayChanged();
}

void CalendarPickerModel::nextMonth() {
    if (m_month == 12) {
        m_month = 1;
        ++m_year;
    } else {
        ++m_month;
    }
    emit displayChanged();
}

void CalendarPickerModel::previousYear() {
    --m_year;
    emit displayChanged();
}

void CalendarPickerModel::nextYear() {
    ++m_year;
    emit displayChanged();
}

std::optional<QDate> CalendarPickerModel::dayAt(double x, double y) const {
    const QList<QDate> weeks = weekStarts();
    // Seven days per row, so a valid index always has a row in weeks.
    const int index = dayIndexAt(x, y, static_cast<int>(weeks.size()), static_cast<int>(weeks.size()) * 7);
    if (index < 0)
        return std::nullopt;
    return weeks.at(index / 7).addDays(index % 7);
}

// m_dragActive means the button is down, m_dragStartDay that a day has been reached. The press is
// handled as a first move, so a click without movement selects one day.
void CalendarPickerModel::dragBegan(double pressX, double pressY) {
    m_dragActive = true;
    dragMoved(pressX, pressY);
}

void CalendarPickerModel::dragMoved(double x, double y) {
    if (!m_dragActive)
        return;
    const std::optional<QDate> day = dayAt(x, y);
    // Off the days, the last band stays and the drag goes on.
    if (!day)
        return;
    // The first day stays fixed for the whole drag: from the 10th, moving to the 7th bands 7 to
    // 10, and moving on to the 12th bands 10 to 12.
    if (!m_dragStartDay) {
        m_dragStartDay = *day;
        emit draggingChanged();
    }
    showRange(*m_dragStartDay, *day);
}

void CalendarPickerModel::dragEnded() {
    m_dragActive = false;
    // A drag that never reached a day picks nothing.
    if (!m_dragStartDay)
        return;
    // Reset before the signals, so handlers of rangePicked already see isDragging() false.
    m_dragStartDay.reset();
    emit draggingChanged();
    emit rangePicked(m_start, m_end);
}

} // namespace quorva
