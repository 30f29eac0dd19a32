#pragma once

#include "shared/models/Tag.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace quorva {

// One usable row of an imported file. Parsed records always end after they start.
struct ParsedRecord {
    QDateTime startTime;
    QDateTime endTime;
    std::optional<QString> categoryName; // the tag name the row gives, as written
    std::optional<QString> notes;
    QMap<QString, QString> metadata;
};

struct ImportParseResult {
    QList<ParsedRecord> records; // file order
    QList<Tag> newTags;          // to be created, in order of first appearance
    int skippedRows = 0;         // rows that were not blank nor too long but gave no record
    int zeroDurationRows = 0;    // rows that ended as they started, made one second long
    // Rows longer than CSVRecordReader::maximumRecordLength, a header among them, left unread, and
    // the line of the file on which the first begins, counted from 1 as an editor counts (0: none).
    int overlongRows = 0;
    qsizetype firstOverlongRow = 0;
};

// Reads another time tracker's CSV export. Never fails: what cannot be read is counted.
class ImportServiceProtocol {
public:
    // Called as reading advances, on the parsing thread or one of the worker threads that parse with
    // it, one call at a time: characters read so far and in all, about every hundredth of the text
    // and once at the end. A large file takes seconds, so the import
    // flow shows its progress from here.
    using ProgressHandler = std::function<void(qint64 done, qint64 total)>;

    virtual ~ImportServiceProtocol() = default;
    // `existingTags` are matched by name without regard to case. Times in the result are in UTC.
    virtual ImportParseResult parse(const QString& text, const QList<Tag>& existingTags,
                                    const ProgressHandler& progress = {}) const = 0;

    // Years our data folder can file (four-digit folder names and month keys).
    static bool isStorableInstant(const QDateTime& instant) {
        if (!instant.isValid())
            return false;
        const int year = instant.toUTC().date().year();
        return year >= 1 && year <= 9999;
    }
};

} // namespace quorva
