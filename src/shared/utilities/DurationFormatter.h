#pragma once

#include <QString>

namespace quorva {

// Short duration texts for the running clock, the history, the today list and CSV export.
// Seconds are truncated toward zero; hours never wrap; digits are ASCII in every language.
// Negative durations keep the sign on each part ("00:-1:-30"), as signed division gives.
class DurationFormatter {
public:
    // "01:02:03"
    static QString timerFormat(double seconds);
    // "1:02"
    static QString hoursMinutesFormat(double seconds);
    // The duration column of a CSV export; same as hoursMinutesFormat.
    static QString csvFormat(double seconds);
    // "59m", "1h 2m"
    static QString compactFormat(double seconds);
    // "59m", "1h 02m"
    static QString paddedMinutesFormat(double seconds);

    // The whole seconds every text is built from. NaN counts as 0; values beyond the 64-bit
    // range are clamped to it.
    static qint64 wholeSeconds(double seconds);
};

} // namespace quorva
