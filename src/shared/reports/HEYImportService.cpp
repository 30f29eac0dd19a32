#include "shared/reports/HEYImportService.h"

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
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
    // The first record is the header, whatever it holds.
    if (rows.records().empty()) {
        rows.finish();
        return result;
    }

    const FixedDateFormat dates =
        DateFormatters::heyCSV().withTimeZone(m_timeZone.value_or(QTimeZone::systemTimeZone()));
    // What one run of rows gives; the runs are joined in file order below.
    struct Run {
        QList<ParsedRecord> records;
        int nonBlankRows = 0;
        int zeroDurationRows = 0;
        QStringList tagNames; // valid names, in order of appearance in the run
    };
    const auto parseRun = [&](std::span<const QStringView> run, Run& parsed) {
        SharedTexts texts;
        for (const QStringView record : run) {
            if (ImportRowReader::isOverlong(record)) {
                ++parsed.nonBlankRows;
                continue;
            }
            const QStringView row = record.trimmed();
            if (row.isEmpty())
                continue;
            ++parsed.nonBlankRows;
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
                ++parsed.zeroDurationRows;
            }

            // UTC times hold no time zone object of their own.
            ParsedRecord parsedRecord{start->toUTC(), end->toUTC(), std::nullopt, std::nullopt, {}};
            const QString& category = cells[3];
            if (Tag::isValidName(category)) {
                if (!parsed.tagNames.contains(category))
                    parsed.tagNames.append(category);
                parsedRecord.categoryName = texts.shared(category);
            }
            if (cells.size() > 4 && !cells[4].isEmpty())
                parsedRecord.notes = texts.shared(cells[4]);
            parsed.records.append(std::move(parsedRecord));
        }
    };
    std::vector<Run> runs = rows.parseRuns<Run>(1, parseRun);

    NewTagCollector collector(existingTags);
    int nonBlankRows = 0;
    for (Run& run : runs) {
        result.records.append(std::move(run.records));
        nonBlankRows += run.nonBlankRows;
        result.zeroDurationRows += run.zeroDurationRows;
        for (const QString& name : run.tagNames)
            collector.note(name);
    }
    result.newTags = collector.newTags();
    result.skippedRows = nonBlankRows - static_cast<int>(result.records.size());
    rows.finish();
    return result;
}

} // namespace quorva
