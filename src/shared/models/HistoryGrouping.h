#pragma once

#include "shared/models/MonthGroup.h"
#include "shared/models/TimeRecord.h"

#include <QList>
#include <QTimeZone>

namespace quorva {

// Groups records by the month and day of their start in `timeZone` (the user's current zone by
// default): newest month first, and inside each month newest start first. Equal start times keep
// their input order. Running records are placed by their start like any other.
// Sorts by start, newest first, equal starts in their order; a list already so stays untouched.
void sortLatestFirstUnlessSorted(QList<TimeRecord>& records);

QList<MonthGroup> groupRecordsByMonth(const QList<TimeRecord>& records,
                                      const QTimeZone& timeZone = QTimeZone::systemTimeZone());

} // namespace quorva
