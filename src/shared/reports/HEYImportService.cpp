#include "shared/reports/HEYImportService.h"

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/reports/ImportRowReader.h"
#include "shared/utilities/CSVParser.h"
#include "shared/utilities/DateFormatters.h"
#include "shared/utilities/UnicodeText.h"

namespace quorva {

HEYImportService::HEYImportService(std::optional<QTimeZone> timeZone) : m_timeZone(std::move(timeZone)) {}

ImportParseResult HEYImportService::parse(const QString& text, const QList<Tag>& existingTags,
                                          const ProgressHandler& progress) const {
    ImportRowReader rows(text, progress);
    // The first record is the header, whatever it holds.
    if (rows.records().empty()) {
        rows.finish();
        return {};
    }

    const FixedDateFormat dates =
        DateFormatters::heyCSV().withTimeZone(m_timeZone.value_or(QTimeZone::systemTimeZone()));
    const auto parseRun = [&](std::span<const QStringView> run, ImportRun& parsed) {
        SharedTexts texts;
        int nonBlankRows = 0;
        for (const QStringView record : run) {
            // Counted apart, by ImportRowReader::noteOverlong.
            if (ImportRowReader::isOverlong(record))
                continue;
            const QStringView row = record.trimmed();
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
        parsed.skippedRows = nonBlankRows - static_cast<int>(parsed.records.size());
    };
    std::vector<ImportRun> runs = rows.parseRuns<ImportRun>(1, parseRun);
    ImportParseResult result = rows.join(runs, existingTags);
    // An overlong header too: a file of one long line is no export at all, and is named as such.
    rows.noteOverlong(0, result);
    return result;
}

} // namespace quorva
