/*
 * Passes seconds on to DurationFormatter; timer first converts the milliseconds between its two
 * times, which are negative when now lies before start.
 */
#include "Durations.h"

#include "shared/utilities/DurationFormatter.h"

namespace quorva {

QString Durations::timer(const QDateTime& start, const QDateTime& now) {
    return DurationFormatter::timerFormat(static_cast<double>(start.msecsTo(now)) / 1000.0);
}

QString Durations::timerSeconds(double seconds) {
    return DurationFormatter::timerFormat(seconds);
}

QString Durations::compact(double seconds) {
    return DurationFormatter::paddedMinutesFormat(seconds);
}

} // namespace quorva
