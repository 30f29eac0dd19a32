#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/FileStamp.h"
#include "shared/storage/RecordIdFilter.h"

namespace quorva {

// The record identifiers of a month document, read in one pass over its root: every key naming a
// record, and, in ascending order, those of the records still running (maps without an end time).
struct MonthRecordIds {
    QSet<QUuid> all;
    std::vector<QUuid> running;

    static MonthRecordIds of(automerge::Document& document);
};

// What one healthy month document held when its files had a given stamp: a filter of its record
// identifiers and, in ascending order, the identifiers of the records still running.
struct MonthSummary {
    MonthStamp stamp;
    std::shared_ptr<const RecordIdFilter> records;
    std::vector<QUuid> runningIds;

    static MonthSummary of(const MonthStamp& stamp, const MonthRecordIds& ids);
    static MonthSummary of(const MonthStamp& stamp, automerge::Document& document);
};

// Month summaries kept across processes in one file outside the data folder, so that a short-lived
// command need not read every month of a long history to find the running timers or the months that
// hold a record. A summary is only trusted while the month's files still carry the stamp it was taken
// with; a file changed by sync or another process therefore gets read again. The file is a cache
// only: an unreadable, damaged or foreign one is ignored and replaced, and failing to write it costs
// nothing but the next command's time.
class MonthSummaryCache {
public:
    // Without a file nothing is remembered beyond this object.
    MonthSummaryCache(std::optional<QString> cacheFilePath, QString folderPath);

    // The file for a data folder in the user's cache folder, absent when there is no cache folder.
    static std::optional<QString> defaultFilePath(const QString& folderPath);

    // The month's summary when it was taken with exactly this stamp.
    const MonthSummary* summary(const QString& monthKey, const MonthStamp& stamp);
    void remember(const QString& monthKey, MonthSummary summary);
    void forget(const QString& monthKey);
    // Writes the file when anything changed since it was read or last written.
    void saveIfChanged();

    const std::optional<QString>& filePath() const { return m_filePath; }

    // The file's bytes for these summaries, and the summaries back from bytes (absent when the bytes
    // are damaged, of another version or of another folder).
    static QByteArray encode(const QString& folderPath, const std::map<QString, MonthSummary>& summaries);
    static std::optional<std::map<QString, MonthSummary>> decode(const QByteArray& bytes,
                                                                 const QString& folderPath);

private:
    void loadOnce();

    std::optional<QString> m_filePath;
    QString m_folderPath;
    bool m_loaded = false;
    bool m_changed = false;
    std::map<QString, MonthSummary> m_summaries;
};

} // namespace quorva
