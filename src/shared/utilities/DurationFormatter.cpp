/*
 * Writes durations given in seconds as text. Each format first cuts the value to whole seconds and
 * splits it, so fractions are dropped, not rounded, and hours run on past 24 instead of becoming
 * days.
 */
#include "shared/utilities/DurationFormatter.h"

#include <cmath>
#include <limits>

namespace quorva {

namespace {

struct Parts {
    qint64 total;
    long long hours;
    long long minutes;
    long long seconds;
};

// 3725.9 is cut to 3725, which gives 1 hour, 2 minutes and 5 seconds.
Parts split(double seconds) {
    const qint64 s = DurationFormatter::wholeSeconds(seconds);
    return {s, s / 3600, (s % 3600) / 60, s % 60};
}

} // namespace

// Casting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and values
// too large or too small are clamped.
qint64 DurationFormatter::wholeSeconds(double seconds) {
    if (std::isnan(seconds))
        return 0;
    // 2^63 is exactly representable; the largest qint64 is not.
    constexpr double limit = 9223372036854775808.0;
    if (seconds >= limit)
        return std::numeric_limits<qint64>::max();
    // Strictly less, because -2^63 itself fits.
    if (seconds < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(seconds));
}

QString DurationFormatter::timerFormat(double seconds) {
    const Parts p = split(seconds);
    return QString::asprintf("%02lld:%02lld:%02lld", p.hours, p.minutes, p.seconds);
}

QString DurationFormatter::hoursMinutesFormat(double seconds) {
    const Parts p = split(seconds);
    return QString::asprintf("%lld:%02lld", p.hours, p.minutes);
}

QString DurationFormatter::csvFormat(double seconds) {
    return hoursMinutesFormat(seconds);
}

QString DurationFormatter::compactFormat(double seconds) {
    const Parts p = split(seconds);
    // 3599 seconds give "59m", 3600 give "1h 0m".
    if (p.total < 3600)
        return QString::asprintf("%lldm", p.minutes);
    return QString::asprintf("%lldh %lldm", p.hours, p.minutes);
}

QString DurationFormatter::paddedMinutesFormat(double seconds) {
    const Parts p = split(seconds);
    if (p.total < 3600)
        return QString::asprintf("%lldm", p.minutes);
    // Minutes are padded only after hours: 3900 seconds give "1h 05m".
    return QString::asprintf("%lldh %02lldm", p.hours, p.minutes);
}

} // namespace quorva
