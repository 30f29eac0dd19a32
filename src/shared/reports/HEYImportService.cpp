#include "shared/reports/HEYImportService.h"

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/reports/CSVRecordReader.h"
#include "shared/reports/ImportRowReader.h"
#include "shared/reports/NewTagCollector.h"
#include "shared/utilities/CSVParser.h"
#include "shared/utilities/DateFormatters.h"
#include "shared/utilities/UnicodeText.h"

namespace quorva {

HEYImportService::HEYImportService(std::optional<QTimeZone> timeZone) : m_timeZone(std::move(timeZone)) {}

ImportParseResult HEYImportService::parse(const QString& text, const QList<Tag>& existingTags,
                                          const ProgressHandler& progress) const {
    ImportParseResult result;
    ImportRowReader rows(text, progress);
    CSVRecordReader& reader = rows.reader();
    // The first record is the header, whatever it holds.
    if (!reader.next()) {
        rows.finish();
        return result;
    }

    const FixedDateFormat dates =
        DateFormatters::heyCSV().withTimeZone(m_timeZone.value_or(QTimeZone::systemTimeZone()));
    NewTagCollector collector(existingTags);
    int nonBlankRows = 0;
    while (rows.next()) {
        if (reader.isOverlong()) {
            ++nonBlankRows;
            continue;
        }
        const QString row = reader.record().trimmed().toString();
        if (row.isEmpty())
            continue;
        ++nonBlankRows;
        const QStringList cells = CSVParser::parseLine(row);
        if (cells.size() < 4)
            continue;
        const std::optional<QDateTime> start = dates.parse(cells[0]);
        std::optional<QDateTime> end = dates.parse(cells[1]);
        if (!start || !end || !isStorableInstant(*start) || !isStorableInstant(*end))
            continue;
        // Storing refuses records that do not end after they start, and would stop the whole
        // import there: drop the impossible ones here and lengthen the empty ones.
        if (*end < *start || (cells.size() > 4 && cells[4].size() > TimeRecord::maximumCommentLength))
            continue;
        if (*end == *start) {
            end = start->addSecs(1);
            ++result.zeroDurationRows;
        }

        // UTC times hold no time zone object of their own.
        ParsedRecord record{start->toUTC(), end->toUTC(), std::nullopt, std::nullopt, {}};
        const QString& category = cells[3];
        if (Tag::isValidName(category)) {
            collector.note(category);
            record.categoryName = rows.shared(category);
        }
        if (cells.size() > 4 && !cells[4].isEmpty())
            record.notes = rows.shared(cells[4]);
        result.records.append(std::move(record));
    }
    result.newTags = collector.newTags();
    result.skippedRows = nonBlankRows - static_cast<int>(result.records.size());
    rows.finish();
    return result;
}

} // namespace quorva
