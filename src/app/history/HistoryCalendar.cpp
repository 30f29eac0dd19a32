#include "HistoryCalendar.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include "app/components/CalendarContext.h"
#include "shared/utilities/DateFormatters.h"

namespace quorva {

namespace {

icu::Locale icuLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toLatin1().constData());
}

} // namespace

HistoryCalendar HistoryCalendar::current() {
    return HistoryCalendar(QLocale(), QTimeZone::systemTimeZone());
}

// The week rule every calendar of the windows shares (the date fields' month grids too).
HistoryCalendar::HistoryCalendar(const QLocale& locale, const QTimeZone& timeZone)
    : m_locale(locale), m_timeZone(timeZone) {
    const CalendarSettings settings = CalendarSettings::fromIcu(timeZone, locale);
    m_firstWeekday = settings.firstWeekday;
    m_minimalDays = settings.minimalDaysInFirstWeek;
}

HistoryCalendar::HistoryCalendar(const QLocale& locale, const QTimeZone& timeZone, int firstWeekday,
                                 int minimalDaysInFirstWeek)
    : m_locale(locale), m_timeZone(timeZone), m_firstWeekday(firstWeekday),
      m_minimalDays(minimalDaysInFirstWeek) {}

QDate HistoryCalendar::dayOf(const QDateTime& instant) const {
    return instant.toTimeZone(m_timeZone).date();
}

QDateTime HistoryCalendar::startOfDay(QDate day) const {
    return day.startOfDay(m_timeZone);
}

QDateTime HistoryCalendar::endOfDay(QDate day) const {
    return startOfDay(day.addDays(1)).addSecs(-1);
}

QDate HistoryCalendar::weekStart(QDate day) const {
    const int offset = (day.dayOfWeek() - m_firstWeekday + 7) % 7;
    return day.addDays(-offset);
}

QDate HistoryCalendar::firstDayOfWeekOne(int year) const {
    // Week 1 is the first week with at least the minimal number of days in the new year.
    const QDate january1(year, 1, 1);
    const QDate start = weekStart(january1);
    const qint64 daysInNewYear = 7 - start.daysTo(january1);
    return daysInNewYear >= m_minimalDays ? start : start.addDays(7);
}

int HistoryCalendar::weekOfYear(QDate day) const {
    const int year = day.year();
    QDate weekOne = firstDayOfWeekOne(year);
    if (day < weekOne)
        weekOne = firstDayOfWeekOne(year - 1);
    else if (const QDate nextWeekOne = firstDayOfWeekOne(year + 1); day >= nextWeekOne)
        weekOne = nextWeekOne;
    return static_cast<int>(weekOne.daysTo(day) / 7) + 1;
}

QList<QDate> HistoryCalendar::weeksInMonth(int year, int month) const {
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    const QDate lastWeek = weekStart(QDate(year, month, first.daysInMonth()));
    QList<QDate> weeks;
    for (QDate week = weekStart(first); week <= lastWeek; week = week.addDays(7))
        weeks.append(week);
    return weeks;
}

QStringList HistoryCalendar::weekdaySymbols() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icuLocale(m_locale), status);
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::NARROW);
    QStringList result;
    for (int i = 0; i < 7; ++i) {
        const int iso = (m_firstWeekday - 1 + i) % 7 + 1;
        const int icuIndex = iso == 7 ? 1 : iso + 1; // ICU's array is indexed by its own weekday numbers
        if (U_SUCCESS(status) && names && icuIndex < count)
            result.append(QString(reinterpret_cast<const QChar*>(names[icuIndex].getBuffer()),
                                  names[icuIndex].length()));
        else
            result.append(m_locale.dayName(iso, QLocale::NarrowFormat));
    }
    return result;
}

QString HistoryCalendar::monthName(int month) const {
    if (month < 1 || month > 12)
        return {};
    // The name on its own, as the history's month rows write it: in languages that decline month
    // names this is the nominative ("март"), not the form used inside a date ("марта").
    const QDateTime midMonth(QDate(2001, month, 15), QTime(12, 0), m_timeZone);
    return DateFormatters::monthName().pinned(m_locale, m_timeZone).format(midMonth);
}

} // namespace quorva
