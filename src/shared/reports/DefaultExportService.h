#pragma once

#include "shared/reports/ExportServiceProtocol.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace quorva {

// Writes records as CSV in our own layout (columns and patterns from the options) or in the
// 13-column layout Toggl imports. Dates and times carry no zone: they are local time in the
// exporter's time zone, always with the Gregorian calendar and ASCII digits, so that other
// programs read them back whatever the user's language.
class DefaultExportService : public ExportServiceProtocol {
public:
    using Clock = std::function<QDateTime()>;

    static const QStringList togglColumns;

    // Without a zone, the machine's zone at each export (it may change while the app runs); the
    // system clock unless given, which measures running records.
    explicit DefaultExportService(std::optional<QTimeZone> timeZone = std::nullopt, Clock now = {});

    QByteArray exportToCSV(const QList<TimeRecord>& records, const QList<Tag>& tags,
                           const ExportOptions& options) const override;

    static QString headerText(ExportOptions::Column column);
    // Toggl's duration cell: rounded to whole seconds, "%02d:%02d:%02d", never negative.
    static QString togglDuration(double seconds);

private:
    QByteArray quorvaCSV(const QList<const TimeRecord*>& records, const QHash<QUuid, Tag>& tagMap,
                         const ExportOptions& options) const;
    QByteArray togglCSV(const QList<const TimeRecord*>& records, const QHash<QUuid, Tag>& tagMap) const;

    QTimeZone timeZone() const;

    std::optional<QTimeZone> m_timeZone;
    Clock m_now;
};

} // namespace quorva
