/*
 * Converts CSV layouts and columns to text keys and back, and lists them for code that goes
 * through them all. The reverse look-ups search those lists, so a value left out of its list
 * cannot be found by its key.
 */
#include "shared/reports/ExportOptions.h"

namespace quorva {

QList<ExportOptions::CSVLayout> ExportOptions::allLayouts() {
    return {CSVLayout::Quorva, CSVLayout::Toggl};
}

QString ExportOptions::rawValue(CSVLayout layout) {
    switch (layout) {
    case CSVLayout::Quorva:
        return QStringLiteral("quorva");
    case CSVLayout::Toggl:
        return QStringLiteral("toggl");
    }
    return {};
}

std::optional<ExportOptions::CSVLayout> ExportOptions::layoutFromRawValue(const QString& rawValue) {
    for (CSVLayout layout : allLayouts()) {
        if (ExportOptions::rawValue(layout) == rawValue)
            return layout;
    }
    return std::nullopt;
}

// The own layout writes its columns in the order of this list.
QList<ExportOptions::Column> ExportOptions::allColumns() {
    return {Column::Date, Column::StartTime, Column::EndTime, Column::Duration, Column::Tag, Column::Comment};
}

std::set<ExportOptions::Column> ExportOptions::everyColumn() {
    // Held in a variable because begin and end must come from the same list, and each call makes a
    // new one.
    const QList<Column> columns = allColumns();
    return {columns.begin(), columns.end()};
}

QString ExportOptions::rawValue(Column column) {
    switch (column) {
    case Column::Date:
        return QStringLiteral("date");
    case Column::StartTime:
        return QStringLiteral("startTime");
    case Column::EndTime:
        return QStringLiteral("endTime");
    case Column::Duration:
        return QStringLiteral("duration");
    case Column::Tag:
        return QStringLiteral("tag");
    case Column::Comment:
        return QStringLiteral("comment");
    }
    return {};
}

// The match is exact: startTime gives Column::StartTime, while StartTime or an unknown key gives
// no value.
std::optional<ExportOptions::Column> ExportOptions::columnFromRawValue(const QString& rawValue) {
    for (Column column : allColumns()) {
        if (ExportOptions::rawValue(column) == rawValue)
            return column;
    }
    return std::nullopt;
}

} // namespace quorva
