#include "shared/reports/TogglImportService.h"

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/reports/ImportRowReader.h"
#include "shared/utilities/CSVParser.h"
#include "shared/utilities/DateFormatters.h"
#include "shared/utilities/UnicodeText.h"
#include "shared/utilities/ZoneDates.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace quorva {
namespace {

// Kept in fields of their own, or derived from them.
const QSet<QString> kNotInMetadata = {QStringLiteral("User"),        QStringLiteral("Email"),
                                      QStringLiteral("Description"), QStringLiteral("Duration"),
                                      QStringLiteral("Start date"),  QStringLiteral("Start time"),
                                      QStringLiteral("End date"),    QStringLiteral("End time"),
                                      QStringLiteral("Stop date"),   QStringLiteral("Stop time")};

// Today's Toggl Track exports name the end "Stop"; older ones, and our own, "End".
const QStringList kEndDateColumns = {QStringLiteral("End date"), QStringLiteral("Stop date")};
const QStringList kEndTimeColumns = {QStringLiteral("End time"), QStringLiteral("Stop time")};

// The first of the columns the header has, or -1.
qsizetype firstPosition(const QHash<QString, qsizetype>& position, const QStringList& columns) {
    for (const QString& column : columns) {
        if (const auto it = position.constFind(column); it != position.cend())
            return *it;
    }
    return -1;
}

// Toggl writes times on a 12-hour clock when the user's profile asks for it ("10:30:34 AM",
// "9:05 PM"); those become "HH:mm:ss". Any other text is returned as it is.
QString twentyFourHourTime(const QString& time) {
    // One per thread: runs of rows are parsed on several at once.
    thread_local const QRegularExpression twelveHour(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp])\\.?\\s*[Mm]\\.?\\s*$"));
    if (!time.endsWith(QLatin1Char('M'), Qt::CaseInsensitive) && !time.endsWith(QLatin1Char('.')) &&
        !time.endsWith(QLatin1Char(' ')))
        return time;
    const QRegularExpressionMatch match = twelveHour.match(time);
    if (!match.hasMatch())
        return time;
    const int hour = match.captured(1).toInt();
    if (hour < 1 || hour > 12)
        return time;
    const bool afternoon = match.captured(4).compare(QLatin1String("p"), Qt::CaseInsensitive) == 0;
    const int hour24 = hour % 12 + (afternoon ? 12 : 0);
    const QString seconds = match.captured(3).isEmpty() ? QStringLiteral("00") : match.captured(3);
    return QStringLiteral("%1:%2:%3").arg(hour24, 2, 10, QLatin1Char('0')).arg(match.captured(2), seconds);
}

// Nothing but spaces and tabs.
bool isBlank(QStringView row) {
    return std::all_of(row.begin(), row.end(), [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    });
}

bool hasRequiredColumns(const QStringList& header) {
    const auto hasAny = [&](const QStringList& names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const QString& name) { return header.contains(name); });
    };
    // Some exports give the length of an entry instead of its end.
    return header.contains(QStringLiteral("Start date")) && header.contains(QStringLiteral("Start time")) &&
           ((hasAny(kEndDateColumns) && hasAny(kEndTimeColumns)) ||
            header.contains(QStringLiteral("Duration")));
}

// "H:MM:SS" or "H:MM" (hours may pass 24) as seconds; nothing for any other text.
std::optional<qint64> durationSeconds(const QString& text) {
    thread_local const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,6}):([0-5]\\d)(?::([0-5]\\d))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
           match.captured(3).toLongLong();
}

// The first name of a "Tags" cell ("Client A, billable"), or nothing.
QString firstTagName(const QString& tags) {
    for (const QString& name : tags.split(QLatin1Char(','))) {
        const QString trimmed = UnicodeText::trimmed(name);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

} // namespace

const QString TogglImportService::source = QStringLiteral("toggl");
const QStringList TogglImportService::requiredColumns = {
    QStringLiteral("Start date"), QStringLiteral("Start time"), QStringLiteral("End date"),
    QStringLiteral("End time")};

TogglImportService::TogglImportService(std::optional<QTimeZone> timeZone, qsizetype runLength)
    : m_timeZone(std::move(timeZone)), m_runLength(runLength) {}

QString TogglImportService::metadataKey(const QString& column) {
    return QStringLiteral("toggl.") + UnicodeText::lowercased(column);
}

ImportParseResult TogglImportService::parse(const QString& text, const QList<Tag>& existingTags,
                                            const ProgressHandler& progress) const {
    ImportRowReader rows(text, progress, m_runLength);
    const std::vector<QStringView>& records = rows.records();
    // The header is the first record that is not blank.
    const auto header =
        std::find_if(records.begin(), records.end(), [](QStringView record) { return !isBlank(record); });
    const size_t headerIndex = size_t(header - records.begin());
    if (header != records.end() && ImportRowReader::isOverlong(*header)) {
        // Not even the columns can be read: the row is named, as no entry will be found.
        ImportParseResult unread;
        rows.noteOverlong(headerIndex, unread);
        rows.finish();
        return unread;
    }
    const QStringList columns = header == records.end() ? QStringList() : CSVParser::parseLine(*header);
    if (!hasRequiredColumns(columns)) {
        rows.finish();
        return {};
    }

    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!position.contains(columns[i]))
            position.insert(columns[i], i);
    }
    // The columns kept in metadata, with their keys made once and shared by every record.
    QList<std::pair<qsizetype, QString>> metadataColumns;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!columns[i].isEmpty() && !kNotInMetadata.contains(columns[i]))
            metadataColumns.append({i, metadataKey(columns[i])});
    }
    const QString sourceKey = QStringLiteral("source");

    const qsizetype startDate = position.value(QStringLiteral("Start date"));
    const qsizetype startTime = position.value(QStringLiteral("Start time"));
    const qsizetype endDate = firstPosition(position, kEndDateColumns);
    const qsizetype endTime = firstPosition(position, kEndTimeColumns);
    const qsizetype durationColumn = position.value(QStringLiteral("Duration"), -1);
    const qsizetype projectColumn = position.value(QStringLiteral("Project"), -1);
    const qsizetype tagsColumn = position.value(QStringLiteral("Tags"), -1);
    const qsizetype descriptionColumn = position.value(QStringLiteral("Description"), -1);
    const FixedDateFormat& dates = DateFormatters::togglCSV();
    const QTimeZone timeZone = m_timeZone.value_or(QTimeZone::systemTimeZone());

    const auto parseRun = [&](std::span<const QStringView> run, ImportRun& parsed) {
        // Years of rows in one zone: its offset is looked up once per span between two transitions.
        ZoneDates zone(timeZone);
        // Date and time are read as one text, put together in one buffer for every row.
        QString wallTimeText;
        const auto instant = [&](const QString& date, const QString& time) -> std::optional<QDateTime> {
            wallTimeText.resize(0);
            wallTimeText += date;
            wallTimeText += QLatin1Char(' ');
            wallTimeText += twentyFourHourTime(time);
            const std::optional<std::pair<QDate, QTime>> wallTime = dates.parseWallTime(wallTimeText);
            if (!wallTime)
                return std::nullopt;
            return zone.instantOf(wallTime->first, wallTime->second);
        };
        SharedTexts texts;
        QHash<QString, bool> validNames;
        QString metadataKey;
        parsed.records.reserve(qsizetype(run.size()));
        for (const QStringView row : run) {
            // Counted apart, by ImportRowReader::noteOverlong.
            if (ImportRowReader::isOverlong(row) || isBlank(row))
                continue;
            const QStringList cells = CSVParser::parseLine(row);
            const auto cell = [&](qsizetype index) {
                return index >= 0 && index < cells.size() ? cells[index] : QString();
            };
            const std::optional<QDateTime> start = instant(cell(startDate), cell(startTime));
            std::optional<QDateTime> end;
            if (endDate >= 0 && endTime >= 0) {
                end = instant(cell(endDate), cell(endTime));
            } else if (start) {
                if (const std::optional<qint64> seconds = durationSeconds(cell(durationColumn)))
                    end = start->addSecs(*seconds);
            }
            const QString description = cell(descriptionColumn);
            // Storing refuses a comment above the limit and would stop the import there.
            if (!start || !end || !isStorableInstant(*start) || !isStorableInstant(*end) || *end < *start ||
                description.size() > TimeRecord::maximumCommentLength) {
                ++parsed.skippedRows;
                continue;
            }
            if (*end == *start) {
                end = start->addSecs(1);
                ++parsed.zeroDurationRows;
            }

            // UTC times, which hold no time zone object of their own.
            ParsedRecord record{*start, *end, std::nullopt, std::nullopt, {}};
            // Rows of one client and project have equal maps: the cells name the map.
            metadataKey.clear();
            for (const auto& [index, key] : metadataColumns) {
                if (index < cells.size())
                    metadataKey += cells[index];
                metadataKey += QChar(0x1F);
            }
            record.metadata = texts.shared(metadataKey, [&] {
                QMap<QString, QString> metadata{{sourceKey, source}};
                for (const auto& [index, key] : metadataColumns) {
                    if (index < cells.size() && !cells[index].isEmpty())
                        metadata.insert(key, texts.shared(cells[index]));
                }
                return metadata;
            });
            // A name the tag rules refuse (blanks, control characters) cannot become a tag; it would
            // stop the import when the tag is created.
            // The project is the tag; an entry without one takes the first of its Toggl tags.
            QString project = cell(projectColumn);
            if (UnicodeText::trimmed(project).isEmpty())
                project = firstTagName(cell(tagsColumn));
            // A file names few projects over many rows: each name is checked and noted once.
            auto known = validNames.constFind(project);
            if (known == validNames.cend()) {
                const bool valid = Tag::isValidName(project);
                if (valid)
                    parsed.tagNames.append(project);
                known = validNames.insert(project, valid);
            }
            if (*known)
                record.categoryName = texts.shared(project);
            if (!description.isEmpty())
                record.notes = texts.shared(description);
            parsed.records.append(std::move(record));
        }
    };
    std::vector<ImportRun> runs = rows.parseRuns<ImportRun>(headerIndex + 1, parseRun);
    ImportParseResult result = rows.join(runs, existingTags);
    rows.noteOverlong(headerIndex + 1, result);
    return result;
}

} // namespace quorva
