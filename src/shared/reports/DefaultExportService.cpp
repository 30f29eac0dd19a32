/*
 * Turns records into the bytes of one CSV file. exportToCSV() indexes the tags, drops the records
 * that the options exclude and hands pointers to the rest to the writer of the chosen layout. Both
 * writers sort them oldest first and return UTF-8. The pointers refer into the caller's list, so
 * they must not be kept beyond the call.
 */
#include "shared/reports/DefaultExportService.h"

#include "shared/reports/IcuDateFormat.h"
#include "shared/utilities/CSVParser.h"
#include "shared/utilities/DurationFormatter.h"
#include "shared/utilities/FixedDateFormat.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace quorva {
namespace {

// Every cell is quoted, even an empty one, and inner quotes are doubled: say "hi" becomes "say
// ""hi""".
QString togglQuoted(const QString& cell) {
    QString quoted = cell;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString togglLine(const QStringList& cells) {
    QStringList quoted;
    quoted.reserve(cells.size());
    for (const QString& cell : cells)
        quoted.append(togglQuoted(cell));
    return quoted.join(QLatin1Char(','));
}

// Sorts its own copy of the pointers, so the records themselves are not moved; those with equal
// starts keep the order they came in.
QList<const TimeRecord*> oldestFirst(QList<const TimeRecord*> records) {
    std::stable_sort(records.begin(), records.end(), [](const TimeRecord* a, const TimeRecord* b) {
        return a->startTime() < b->startTime();
    });
    return records;
}

// A tag id that is not in the map gives the same empty name as a record without a tag.
QString tagName(const QHash<QUuid, Tag>& tagMap, const TimeRecord& record) {
    if (!record.tagId())
        return {};
    const auto it = tagMap.constFind(*record.tagId());
    return it == tagMap.constEnd() ? QString() : it->name();
}

} // namespace

// togglCSV() writes its cells by position, so a change of order here must be made there too.
const QStringList DefaultExportService::togglColumns = {
    QStringLiteral("User"),     QStringLiteral("Email"),      QStringLiteral("Client"),
    QStringLiteral("Project"),  QStringLiteral("Task"),       QStringLiteral("Description"),
    QStringLiteral("Billable"), QStringLiteral("Start date"), QStringLiteral("Start time"),
    QStringLiteral("End date"), QStringLiteral("End time"),   QStringLiteral("Duration"),
    QStringLiteral("Tags")};

DefaultExportService::DefaultExportService(std::optional<QTimeZone> timeZone, Clock now)
    : m_timeZone(std::move(timeZone)), m_now(std::move(now)) {
    // Calling an empty std::function throws, so an omitted clock is replaced here and the writers
    // can call m_now unchecked.
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };
}

QTimeZone DefaultExportService::timeZone() const {
    return m_timeZone.value_or(QTimeZone::systemTimeZone());
}

QString DefaultExportService::headerText(ExportOptions::Column column) {
    switch (column) {
    case ExportOptions::Column::Date:
        return QStringLiteral("Date");
    case ExportOptions::Column::StartTime:
        return QStringLiteral("Start Time");
    case ExportOptions::Column::EndTime:
        return QStringLiteral("End Time");
    case ExportOptions::Column::Duration:
        return QStringLiteral("Duration");
    case ExportOptions::Column::Tag:
        return QStringLiteral("Tag");
    case ExportOptions::Column::Comment:
        return QStringLiteral("Comment");
    }
    return {};
}

QString DefaultExportService::togglDuration(double seconds) {
    double rounded = std::round(seconds); // halves away from zero
    // Written as a negation so that NaN, which fails every comparison, also becomes 0 along with
    // negative values.
    if (!(rounded >= 1))
        rounded = 0;
    // The cap keeps the cast within qint64, as converting a larger double is undefined. Hours are
    // not wrapped at a day: 3725.5 rounds to 3726 and gives 01:02:06, while 360000 gives
    // 100:00:00.
    const auto s = static_cast<qint64>(std::min(rounded, 9.0e15));
    return QString::asprintf("%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

QByteArray DefaultExportService::exportToCSV(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                             const ExportOptions& options) const {
    QHash<QUuid, Tag> tagMap;
    for (const Tag& tag : tags) {
        // When two tags share an id the first one wins; a plain insert would keep the last.
        if (!tagMap.contains(tag.id()))
            tagMap.insert(tag.id(), tag);
    }

    QList<const TimeRecord*> kept;
    for (const TimeRecord& record : records) {
        // Only the start decides: a record that starts in the range and ends after it is kept
        // whole, and one that started earlier is left out even if it ends inside.
        if (!options.dateRange.contains(record.startTime()))
            continue;
        if (record.isRunning() && !options.includeRunning)
            continue;
        // Untagged records are judged by includeUntagged alone. For tagged ones an absent set lets
        // all through, while a present but empty set lets none through.
        const bool tagPasses = record.tagId() ? (!options.tagIds || options.tagIds->contains(*record.tagId()))
                                              : options.includeUntagged;
        if (tagPasses)
            kept.append(&record);
    }

    if (options.layout == ExportOptions::CSVLayout::Toggl)
        return togglCSV(kept, tagMap);
    return quorvaCSV(kept, tagMap, options);
}

QByteArray DefaultExportService::quorvaCSV(const QList<const TimeRecord*>& records,
                                           const QHash<QUuid, Tag>& tagMap,
                                           const ExportOptions& options) const {
    QList<ExportOptions::Column> columns;
    // The options only select columns; walking allColumns() fixes their order, and the header and
    // the rows share the resulting list.
    for (ExportOptions::Column column : ExportOptions::allColumns()) {
        if (options.includeColumns.contains(column))
            columns.append(column);
    }

    QString text;
    QStringList header;
    for (ExportOptions::Column column : columns)
        header.append(headerText(column));
    text += header.join(QLatin1Char(',')) + QLatin1Char('\n');

    // The zone is read once, so all rows agree even if the machine's zone changes during the
    // export.
    const QTimeZone zone = timeZone();
    const IcuDateFormat dateFormat = IcuDateFormat::machine(options.dateFormat, zone);
    const IcuDateFormat timeFormat = IcuDateFormat::machine(options.timeFormat, zone);
    for (const TimeRecord* record : oldestFirst(records)) {
        QStringList cells;
        for (ExportOptions::Column column : columns) {
            QString cell;
            switch (column) {
            case ExportOptions::Column::Date:
                cell = dateFormat.format(record->startTime());
                break;
            case ExportOptions::Column::StartTime:
                cell = timeFormat.format(record->startTime());
                break;
            case ExportOptions::Column::EndTime:
                cell = record->endTime() ? timeFormat.format(*record->endTime()) : QStringLiteral("ongoing");
                break;
            case ExportOptions::Column::Duration:
                cell = DurationFormatter::csvFormat(record->duration(m_now()));
                break;
            case ExportOptions::Column::Tag:
                cell = tagName(tagMap, *record);
                break;
            case ExportOptions::Column::Comment:
                cell = record->comment().value_or(QString());
                break;
            }
            // Dates and times are escaped as well, since a pattern from the options may itself put
            // a comma in the cell.
            cells.append(CSVParser::escapeField(cell));
        }
        text += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray DefaultExportService::togglCSV(const QList<const TimeRecord*>& records,
                                          const QHash<QUuid, Tag>& tagMap) const {
    const QTimeZone zone = timeZone();
    const FixedDateFormat date(QStringLiteral("y-MM-dd"), zone);
    const FixedDateFormat time(QStringLiteral("HH:mm:ss"), zone);
    // The byte-order mark lets other programs recognise the text as UTF-8; CSVRecordReader skips
    // it on reading.
    QString text = QChar(0xFEFF) + togglLine(togglColumns) + QLatin1Char('\n');
    for (const TimeRecord* record : oldestFirst(records)) {
        // A row here needs an end date and time, so running records are left out even when
        // includeRunning let them pass.
        if (!record->endTime())
            continue;
        const TimeRecord::Metadata& metadata = record->metadata();
        const QDateTime& end = *record->endTime();
        // One cell for each entry of togglColumns, in that order. User and Email stay empty, and
        // the tag's name fills Project. Missing metadata gives an empty cell, except that billable
        // falls back to No. Dividing by 1000.0 keeps the fraction for togglDuration() to round:
        // 1500 ms is 1.5 s and is written 00:00:02.
        text +=
            togglLine({QString(), QString(), metadata.value(QStringLiteral("toggl.client")),
                       tagName(tagMap, *record), metadata.value(QStringLiteral("toggl.task")),
                       record->comment().value_or(QString()),
                       metadata.value(QStringLiteral("toggl.billable"), QStringLiteral("No")),
                       date.format(record->startTime()), time.format(record->startTime()), date.format(end),
                       time.format(end), togglDuration(record->startTime().msecsTo(end) / 1000.0),
                       metadata.value(QStringLiteral("toggl.tags"))}) +
            QLatin1Char('\n');
    }
    return text.toUtf8();
}

} // namespace quorva
