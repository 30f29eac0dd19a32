#pragma once

#include "shared/utilities/FixedDateFormat.h"
#include "shared/utilities/LocaleDateFormat.h"

namespace quorva {

// Every date pattern the program shares, so that file names, import formats and displayed dates
// are written and read the same way everywhere. Each member is created once, on first use.
//
// The fixed patterns take the system time zone at the moment they are created and keep it; use
// FixedDateFormat::withTimeZone for another zone. The display styles follow the user's current
// locale and zone at each call; use LocaleDateFormat::pinned to fix them.
class DateFormatters {
public:
    static constexpr const char16_t* recordFilenamePattern = u"y-MM-dd_HHmmss";
    static constexpr const char16_t* heyCSVPattern = u"y-MM-dd HH:mm";
    static constexpr const char16_t* togglCSVPattern = u"y-MM-dd HH:mm:ss";
    static constexpr const char16_t* time24hPattern = u"HH:mm";
    static constexpr const char16_t* dayNumberPattern = u"dd";

    // File name stem of a legacy record file: 2025-03-07_140509.
    static const FixedDateFormat& recordFilename();
    // Date-and-time cells of a HEY CSV export: 2025-03-07 14:05.
    static const FixedDateFormat& heyCSV();
    // Date-and-time cells of a Toggl CSV export: 2025-03-07 14:05:30.
    static const FixedDateFormat& togglCSV();
    // Clock times in every locale: 14:05.
    static const FixedDateFormat& time24h();
    static const FixedDateFormat& dayNumber();
    // Day label of a history day group; a copy of dayNumber taken at its own first use.
    static const FixedDateFormat& dayOfMonth();

    // The three date styles the windows show, one per kind, each the locale's own:
    // The date in the locale's numeric form, full year, no time: 3/7/2025 in US English.
    static const LocaleDateFormat& shortDate();
    // The date written out with its weekday: Friday, March 7, 2025; Freitag, 7. März 2025.
    static const LocaleDateFormat& longDate();
    // A month of a year: March 2025, März 2025.
    static const LocaleDateFormat& monthOfYear();
    static constexpr const char16_t* shortDateSkeleton = u"yMd";
    static constexpr const char16_t* longDateSkeleton = u"yMMMMEEEEd";
    static constexpr const char16_t* monthOfYearSkeleton = u"yMMMM";

    // The month's full name alone: March, März.
    static const LocaleDateFormat& monthName();

    // The time of day as the windows' time fields show and read it and as their messages write
    // it: the locale's short time, 2:05 PM in US English, 14:05 in German, 14:05:30 in the C
    // locale. A Qt format, for the fields.
    static QString shortTimeFormat(const QLocale& locale);
    static QString shortTime(const QDateTime& instant, const QLocale& locale, const QTimeZone& zone);
};

} // namespace quorva
