#pragma once

#include <QDateTime>
#include <QString>

namespace quorva::test {

// A believable week of time records in a data folder, for pictures and process tests: four tags,
// finished records today (ending 50 minutes before now) and on each of the six days before, and two timers
// running since 47 and 12 minutes before `now`.
void writeDemoRecords(const QString& folder, const QDateTime& now);

} // namespace quorva::test
