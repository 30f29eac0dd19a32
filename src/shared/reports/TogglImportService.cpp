#include "shared/reports/TogglImportService.h"

#include "shared/reports/CSVRecordReader.h"
#include "shared/reports/NewTagCollector.h"
#include "shared/utilities/CSVParser.h"
#include "shared/utilities/DateFormatters.h"
#include "shared/utilities/UnicodeText.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quorva {
namespace {

// Kept in fields of their own, or derived from them.
const QSet<QString> kNotInMetadata = {QStringLiteral("User"),        QStringLiteral("Email"),
                                      QStringLiteral("Description"), QStringLiteral("Duration"),
                                      QStringLiteral("Start date"),  QStringLiteral("Start time"),
                                      QStringLiteral("End date"),    QStringLiteral("End time")};

// Nothing but spaces and tabs.
bool isBlank(QStringView row) {
    return std::all_of(row.begin(), row.end(), [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    });
}

// Moves the reader onto the header, the first record that is not blank.
bool findHeader(CSVRecordReader& reader) {
    while (reader.next()) {
        if (!isBlank(reader.record()))
            return true;
    }
    return false;
}

bool hasRequiredColumns(const QStringList& header) {
    for (const QString& column : TogglImportService::requiredColumns) {
        if (!header.contains(column))
            return false;
    }
    return true;
}

} // namespace

const QString TogglImportService::source = QStringLiteral("toggl");
const QStringList TogglImportService::requiredColumns = {
    QStringLiteral("Start date"), QStringLiteral("Start time"), QStringLiteral("End date"),
    QStringLiteral("End time")};

TogglImportService::TogglImportService(QTimeZone timeZone) : m_timeZone(std::move(timeZone)) {}

QString TogglImportService::metadataKey(const QString& column) {
    return QStringLiteral("toggl.") + UnicodeText::lowercased(column);
}

bool TogglImportService::isTogglHeader(const QString& text) {
    CSVRecordReader reader(text);
    return findHeader(reader) && hasRequiredColumns(reader.cells());
}

ImportParseResult TogglImportService::parse(const QString& text, const QList<Tag>& existingTags) const {
    ImportParseResult result;
    CSVRecordReader reader(text);
    if (!findHeader(reader))
        return result;
    const QStringList columns = reader.cells();
    if (!hasRequiredColumns(columns))
        return result;

    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!position.contains(columns[i]))
            position.insert(columns[i], i);
    }

    const FixedDateFormat dates = DateFormatters::togglCSV().withTimeZone(m_timeZone);
    NewTagCollector collector(existingTags);
    while (reader.next()) {
        if (isBlank(reader.record()))
            continue;
        const QStringList cells = reader.cells();
        const auto value = [&](const QString& column) -> QString {
            const qsizetype index = position.value(column, -1);
            return index >= 0 && index < cells.size() ? cells[index] : QString();
        };

        const std::optional<QDateTime> start = dates.parse(
            value(QStringLiteral("Start date")) + QLatin1Char(' ') + value(QStringLiteral("Start time")));
        std::optional<QDateTime> end = dates.parse(value(QStringLiteral("End date")) + QLatin1Char(' ') +
                                                   value(QStringLiteral("End time")));
        if (!start || !end || !isStorableInstant(*start) || !isStorableInstant(*end) || *end < *start) {
            ++result.skippedRows;
            continue;
        }
        if (*end == *start) {
            end = start->addSecs(1);
            ++result.zeroDurationRows;
        }

        ParsedRecord record{*start, *end, std::nullopt, std::nullopt, {{QStringLiteral("source"), source}}};
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].isEmpty() || kNotInMetadata.contains(columns[i]))
                continue;
            if (i < cells.size() && !cells[i].isEmpty())
                record.metadata.insert(metadataKey(columns[i]), cells[i]);
        }
        // A name of blanks cannot become a tag; it would stop the import when the tag is created.
        const QString project = value(QStringLiteral("Project"));
        if (!UnicodeText::trimmed(project).isEmpty()) {
            collector.note(project);
            record.categoryName = project;
        }
        const QString description = value(QStringLiteral("Description"));
        if (!description.isEmpty())
            record.notes = description;
        result.records.append(record);
    }
    result.newTags = collector.newTags();
    return result;
}

} // namespace quorva
