/*
 * Backs each shared date format with a static of its own, returned by reference and valid until
 * the program exits. Fixed patterns go through makeFixed(), while display styles are built from
 * skeletons that the locale arranges. The short time keeps no state and depends only on its
 * arguments.
 */
#include "shared/utilities/DateFormatters.h"

namespace quorva {

namespace {

FixedDateFormat makeFixed(const char16_t* pattern) {
    // The zone is read once per format, so two formats first used before and after a change of the
    // system zone hold different zones.
    return FixedDateFormat(QString::fromUtf16(pattern), QTimeZone::systemTimeZone());
}

} // namespace

// Function-local statics: initialised once, thread-safely, on first use.

const FixedDateFormat& DateFormatters::recordFilename() {
    static const FixedDateFormat format = makeFixed(recordFilenamePattern);
    return format;
}

const FixedDateFormat& DateFormatters::heyCSV() {
    static const FixedDateFormat format = makeFixed(heyCSVPattern);
    return format;
}

const FixedDateFormat& DateFormatters::togglCSV() {
    static const FixedDateFormat format = makeFixed(togglCSVPattern);
    return format;
}

const FixedDateFormat& DateFormatters::time24h() {
    static const FixedDateFormat format = makeFixed(time24hPattern);
    return format;
}

const FixedDateFormat& DateFormatters::dayNumber() {
    static const FixedDateFormat format = makeFixed(dayNumberPattern);
    return format;
}

const FixedDateFormat& DateFormatters::dayOfMonth() {
    // Copying also takes over the zone dayNumber() holds, so the two agree even if the system zone
    // has changed in between.
    static const FixedDateFormat format = dayNumber();
    return format;
}

const LocaleDateFormat& DateFormatters::shortDate() {
    // A skeleton names the wanted fields, not their order or separators.
    static const LocaleDateFormat format =
        LocaleDateFormat::fromSkeleton(QString::fromUtf16(shortDateSkeleton));
    return format;
}

const LocaleDateFormat& DateFormatters::longDate() {
    static const LocaleDateFormat format =
        LocaleDateFormat::fromSkeleton(QString::fromUtf16(longDateSkeleton));
    return format;
}

const LocaleDateFormat& DateFormatters::monthOfYear() {
    static const LocaleDateFormat format =
        LocaleDateFormat::fromSkeleton(QString::fromUtf16(monthOfYearSkeleton));
    return format;
}

const LocaleDateFormat& DateFormatters::monthName() {
    static const LocaleDateFormat format = LocaleDateFormat::fromSkeleton(QStringLiteral("MMMM"));
    return format;
}

QString DateFormatters::shortTimeFormat(const QLocale& locale) {
    return locale.timeFormat(QLocale::ShortFormat);
}

QString DateFormatters::shortTime(const QDateTime& instant, const QLocale& locale, const QTimeZone& zone) {
    // Converting must come before time(), which reads the clock in the value's own zone: 13:05 UTC
    // on March 7 becomes 14:05 for Berlin.
    return locale.toString(instant.toTimeZone(zone).time(), shortTimeFormat(locale));
}

} // namespace quorva
