#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "HistoryCalendar.h"

namespace quorva {

// The calendar range picker's rules: the month on show as six week rows with week numbers, which
// days are in the range and where its band is rounded, the period toggles (year, month, week,
// "Today", "Current Week", "Current Month"), navigation, and the drag that selects a run of days.
// Every pick writes a whole-day range, start at midnight of its first day and end at the last
// second of its last day, and announces it with rangePicked.
class CalendarPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime startDate READ startDate WRITE setStartDate NOTIFY rangeChanged)
    Q_PROPERTY(QDateTime endDate READ endDate WRITE setEndDate NOTIFY rangeChanged)
    Q_PROPERTY(int displayedYear READ displayedYear NOTIFY displayChanged)
    Q_PROPERTY(int displayedMonth READ displayedMonth NOTIFY displayChanged)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY displayChanged)
    Q_PROPERTY(QStringList weekdaySymbols READ weekdaySymbols CONSTANT)
    // One entry per week row: weekNumber, selected, and days (seven maps: day, inMonth, isToday,
    // inRange, roundLeft, roundRight).
    Q_PROPERTY(QVariantList weeks READ weeks NOTIFY gridChanged)
    Q_PROPERTY(int fillerRows READ fillerRows NOTIFY gridChanged)
    Q_PROPERTY(bool yearSelected READ yearSelected NOTIFY gridChanged)
    Q_PROPERTY(bool monthSelected READ monthSelected NOTIFY gridChanged)
    Q_PROPERTY(bool todaySelected READ todaySelected NOTIFY gridChanged)
    Q_PROPERTY(bool currentWeekSelected READ currentWeekSelected NOTIFY gridChanged)
    Q_PROPERTY(bool currentMonthSelected READ currentMonthSelected NOTIFY gridChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY draggingChanged)

public:
    // The grid's geometry, which the view draws and the drag's hit test reads.
    static constexpr int weekColumn = 28;
    static constexpr int cell = 25;
    static constexpr int rowStep = 27; // a 25-point row and its 2-point gap
    static constexpr int gridRows = 6;
    Q_PROPERTY(int weekColumnWidth READ weekColumnWidth CONSTANT)
    Q_PROPERTY(int cellSize READ cellSize CONSTANT)
    Q_PROPERTY(int rowSpacing READ rowSpacing CONSTANT)
    int weekColumnWidth() const { return weekColumn; }
    int cellSize() const { return cell; }
    int rowSpacing() const { return rowStep - cell; }

    using Now = std::function<QDateTime()>;

    explicit CalendarPickerModel(QObject* parent = nullptr);
    CalendarPickerModel(HistoryCalendar calendar, Now now, QObject* parent = nullptr);

    QDateTime startDate() const { return m_start; }
    QDateTime endDate() const { return m_end; }
    void setStartDate(const QDateTime& start);
    void setEndDate(const QDateTime& end);
    int displayedYear() const { return m_year; }
    int displayedMonth() const { return m_month; }
    QString monthLabel() const { return m_calendar.monthName(m_month); }
    QStringList weekdaySymbols() const { return m_calendar.weekdaySymbols(); }
    QVariantList weeks() const;
    int fillerRows() const { return std::max(0, gridRows - static_cast<int>(weekStarts().size())); }
    bool yearSelected() const;
    bool monthSelected() const;
    bool todaySelected() const;
    bool currentWeekSelected() const;
    bool currentMonthSelected() const;
    bool isDragging() const { return m_dragStartDay.has_value(); }

    QList<QDate> weekStarts() const { return m_calendar.weeksInMonth(m_year, m_month); }
    // The index into the shown days (seven per week row) under a point of the grid, or -1.
    static int dayIndexAt(double x, double y, int weekCount, int dayCount);

    Q_INVOKABLE void selectDay(int index);
    Q_INVOKABLE void selectWeek(int row);
    Q_INVOKABLE void selectYear();
    Q_INVOKABLE void selectMonth();
    Q_INVOKABLE void selectToday();
    Q_INVOKABLE void selectCurrentWeek();
    Q_INVOKABLE void selectCurrentMonth();
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void previousYear();
    Q_INVOKABLE void nextYear();
    // A drag over the grid, in the grid's coordinates. It begins on the day where the button went
    // down (or, when that was not on a day, on the first day the pointer reaches), bands the run
    // up to the day under the pointer as it moves, and picks that run only when it ends: the
    // history does not reload under the pointer while the user is still choosing.
    Q_INVOKABLE void dragBegan(double pressX, double pressY);
    Q_INVOKABLE void dragMoved(double x, double y);
    Q_INVOKABLE void dragEnded();

signals:
    void rangeChanged();
    void displayChanged();
    void gridChanged();
    void draggingChanged();
    // The user picked a range; the owner stores it.
    void rangePicked(const QDateTime& start, const QDateTime& end);

private:
    QDate today() const { return m_calendar.dayOf(m_now()); }
    bool isSelected(QDate first, QDate last) const;
    bool isInRange(QDate day) const;
    void setRange(QDate a, QDate b);
    // Bands the run without picking it.
    void showRange(QDate a, QDate b);
    std::optional<QDate> dayAt(double x, double y) const;
    void showMonthOf(QDate day);

    HistoryCalendar m_calendar;
    Now m_now;
    QDateTime m_start;
    QDateTime m_end;
    int m_year;
    int m_month;
    std::optional<QDate> m_dragStartDay;
    bool m_dragActive = false;
};

} // namespace quorva
