#pragma once

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/reports/ReportData.h"
#include "shared/reports/ReportLocale.h"
#include "shared/reports/ReportOptions.h"

#include <QDateTime>
#include <QList>

#include <functional>

namespace quorva {

// Turns candidate records and the tag list into the report payload: the five biggest tags, the
// record rows, one entry per day of the range and the commented records. Pure and never failing;
// all display texts are made here, in the user's locale.
class ReportDataBuilder {
public:
    using Clock = std::function<QDateTime()>;

    // `now` measures running records; it defaults to the system clock.
    static ReportData build(const QList<TimeRecord>& records, const QList<Tag>& tags,
                            const ReportOptions& options, const ReportLocale& locale = ReportLocale::system(),
                            const Clock& now = {});

    // Records whose start lies in the range and whose tag the options select.
    static bool includes(const ReportOptions& options, const TimeRecord& record);
    // The "Xh Ym" / "Ym" text of a record row.
    static QString durationText(double seconds);
};

} // namespace quorva
