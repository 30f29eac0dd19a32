#pragma once

#include "shared/reports/ImportServiceProtocol.h"

#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace quorva {

// Toggl's detailed export: columns found by their header names; times as "2025-03-07 09:30:00"
// local time, or on a 12-hour clock ("9:30:00 AM"). The end may be named "End" or, as today's
// Toggl Track names it, "Stop" ("Stop date", "Stop time"); an export without end columns gives the
// entry's "Duration" ("1:30:00") instead. The "Project" becomes the tag, or, for an entry without
// one, the first name in its "Tags". Columns we have no field for travel in the record's metadata
// under "toggl.<column>".
class TogglImportService : public ImportServiceProtocol {
public:
    static const QString source;
    static const QStringList requiredColumns;

    // Times are read in this zone; without one, in the machine's zone at each parse (it may
    // change while the app runs). Rows are parsed in runs of about runLength characters on the
    // worker threads (ImportRowReader; 0 for its own choice).
    explicit TogglImportService(std::optional<QTimeZone> timeZone = std::nullopt, qsizetype runLength = 0);

    ImportParseResult parse(const QString& text, const QList<Tag>& existingTags,
                            const ProgressHandler& progress = {}) const override;

    static QString metadataKey(const QString& column);

private:
    std::optional<QTimeZone> m_timeZone;
    qsizetype m_runLength;
};

} // namespace quorva
