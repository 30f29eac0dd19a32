#pragma once

#include "shared/reports/ClosedDateRange.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <set>

namespace quorva {

// The settings of one CSV export. How each field applies is the exporter's business.
struct ExportOptions {
    enum class CSVLayout { Quorva, Toggl };
    // Declaration order is the column order of the own layout.
    enum class Column { Date, StartTime, EndTime, Duration, Tag, Comment };

    ClosedDateRange dateRange;
    // Absent: tagged records of any tag; present: only records whose tag is in the set.
    std::optional<QSet<QUuid>> tagIds;
    bool includeUntagged = true;
    bool includeRunning = true;
    std::set<Column> includeColumns;
    QString dateFormat;
    QString timeFormat;
    CSVLayout layout = CSVLayout::Quorva;

    static QList<CSVLayout> allLayouts();
    static QString rawValue(CSVLayout layout);
    static std::optional<CSVLayout> layoutFromRawValue(const QString& rawValue);

    static QList<Column> allColumns();
    static std::set<Column> everyColumn();
    static QString rawValue(Column column);
    static std::optional<Column> columnFromRawValue(const QString& rawValue);
};

} // namespace quorva
