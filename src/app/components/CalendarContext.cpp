/*
 * Works out week starts and week numbers from ICU's rules and offers them to QML. The rules are
 * read once from the locale into a plain settings value; each week query then builds a short-lived
 * Gregorian calendar from that value, so changed settings are honoured too. An override, if set,
 * replaces the system's settings for contexts created afterwards, while an existing context keeps
 * its own copy.
 */
#include "CalendarContext.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace quorva {

namespace {

std::optional<CalendarSettings>& overridden() {
    static std::optional<CalendarSettings> settings;
    return settings;
}

// The C locale as its dates are written (LocaleDateFormat): POSIX US English.
icu::Locale icuLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toLatin1().constData());
}

Qt::DayOfWeek fromIcuWeekday(int day) {
    // ICU counts Sunday as 1, Qt as 7.
    return day == UCAL_SUNDAY ? Qt::Sunday : static_cast<Qt::DayOfWeek>(day - 1);
}

int toIcuWeekday(Qt::DayOfWeek day) {
    // Adding 1 to Qt's Sunday (7) would give 8, outside ICU's range of 1 to 7.
    return day == Qt::Sunday ? UCAL_SUNDAY : day + 1;
}

// A Gregorian calendar in UTC set to noon of `date`: the date alone decides the week.
std::unique_ptr<icu::Calendar> calendarAt(const CalendarSettings& settings, QDate date) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(),
                                                             icuLocale(settings.locale), status);
    if (U_FAILURE(status))
        return nullptr;
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(toIcuWeekday(settings.firstWeekday)));
    calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(settings.minimalDaysInFirstWeek));
    // A new ICU calendar holds the current time. Clearing drops those fields but keeps the week
    // rules set above; the month is then passed counted from 0.
    calendar->clear();
    calendar->set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    return calendar;
}

} // namespace

CalendarSettings CalendarSettings::fromIcu(const QTimeZone& timeZone, const QLocale& locale) {
    // Monday and 4, the ISO rules, remain if ICU cannot create a calendar.
    CalendarSettings settings{timeZone, locale, Qt::Monday, 4};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuLocale(locale), status));
    if (U_SUCCESS(status) && calendar) {
        settings.firstWeekday = fromIcuWeekday(calendar->getFirstDayOfWeek(status));
        settings.minimalDaysInFirstWeek = calendar->getMinimalDaysInFirstWeek();
    }
    return settings;
}

CalendarSettings CalendarSettings::system() {
    return fromIcu(QTimeZone::systemTimeZone(), QLocale());
}

int CalendarSettings::weekOfYear(QDate date) const {
    UErrorCode status = U_ZERO_ERROR;
    const auto calendar = calendarAt(*this, date);
    // Without an ICU calendar the ISO week number stands in.
    return calendar ? calendar->get(UCAL_WEEK_OF_YEAR, status) : date.weekNumber();
}

int CalendarSettings::yearForWeekOfYear(QDate date) const {
    UErrorCode status = U_ZERO_ERROR;
    const auto calendar = calendarAt(*this, date);
    return calendar ? calendar->get(UCAL_YEAR_WOY, status) : date.year();
}

QDate CalendarSettings::startOfWeek(QDate date) const {
    // Adding 7 keeps the remainder from going negative. For a Wednesday (3) in weeks starting on
    // Sunday (7), (3 - 7 + 7) % 7 = 3 days back.
    const int back = (date.dayOfWeek() - firstWeekday + 7) % 7;
    return date.addDays(-back);
}

QLocale CalendarSettings::gridLocale() const {
    if (locale.firstDayOfWeek() == firstWeekday)
        return locale;
    // Another territory of the same language whose weeks start on the same day, for the weekday
    // names; English for C, whose names are English.
    const QLocale::Language language = locale.language() == QLocale::C ? QLocale::English : locale.language();
    const QList<QLocale> candidates =
        QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyTerritory);
    // The first pass insists on the same script, so weekday names stay in the user's writing; the
    // second accepts any script.
    for (const QLocale& candidate : candidates) {
        if (candidate.firstDayOfWeek() == firstWeekday && candidate.script() == locale.script())
            return candidate;
    }
    for (const QLocale& candidate : candidates) {
        if (candidate.firstDayOfWeek() == firstWeekday)
            return candidate;
    }
    return locale;
}

CalendarContext::CalendarContext(CalendarSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {}

void CalendarContext::setOverride(std::optional<CalendarSettings> settings) {
    overridden() = std::move(settings);
}

CalendarSettings CalendarContext::current() {
    // The argument of value_or is evaluated first, so the system's settings are read even when an
    // override exists.
    return overridden().value_or(CalendarSettings::system());
}

CalendarContext* CalendarContext::create(QQmlEngine*, QJSEngine*) {
    return new CalendarContext(current());
}

} // namespace quorva
