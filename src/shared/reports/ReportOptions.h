#pragma once

#include "shared/reports/ClosedDateRange.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorva {

// The request for one report. Running records are always included, measured up to the moment the
// report is built.
struct ReportOptions {
    ClosedDateRange dateRange;
    // Absent: tagged records of every tag; present: only tagged records whose tag is in the set.
    std::optional<QSet<QUuid>> tagIds;
    bool includeUntagged = true;
    QString title;
};

} // namespace quorva
