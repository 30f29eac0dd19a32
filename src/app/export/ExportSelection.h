#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/reports/ClosedDateRange.h"
#include "shared/reports/ExportServiceProtocol.h"
#include "shared/reports/ReportOptions.h"

namespace quorva {

// What the history hands the export sheet: its range of days, its records, all tags and its tag
// filter. Both exports of the sheet, report and CSV, apply the same filter.
struct ExportSelection {
    QList<TimeRecord> records;
    QList<Tag> tags;
    QDate firstDay;
    QDate lastDay;
    QSet<QUuid> selectedTagIds;
    bool showUntagged = false;

    bool filterIsOn() const { return !selectedTagIds.isEmpty() || showUntagged; }
    // With no filter on, every record; otherwise untagged ones when asked for and those of a
    // selected tag, in the given order.
    QList<TimeRecord> filteredRecords() const;
    ReportOptions reportOptions(const QTimeZone& zone) const;
    // The records that pass the filter as CSV in our own layout, running ones included; the empty
    // text when none passes.
    QString csvContent(const ExportServiceProtocol& exporter, const QTimeZone& zone) const;

    // From the first moment of the first day to the last moment of the last day: what the history
    // shows for those days.
    static ClosedDateRange wholeDays(QDate firstDay, QDate lastDay, const QTimeZone& zone);
};

} // namespace quorva
