#pragma once

#include "shared/storage/FileStorageServiceProtocol.h"

#include <QHash>
#include <QTimeZone>

#include <optional>

namespace quorva {

// The older JSON layout of a data folder: "tags.json", and one JSON file per record in the month
// folder of its start, named by its start second ("records/2025/03/2025-03-07_140509.json").
// The storage facade reads it as a fallback and deletes through it; nothing writes it any more
// except its own tests and tools. Takes no file lock.
//
// Because a file name holds only the start second, two records that start in the same second of a
// month share one name: every write and delete first reads the "id" inside the file and leaves a
// file that belongs to another record alone.
class LocalFileStorageService : public FileStorageServiceProtocol {
public:
    // Without a folder: "Quorva" in the user's documents folder. The time zone decides the month
    // folders and file names (the system zone unless a test gives another).
    explicit LocalFileStorageService(const std::optional<QString>& storageURL = std::nullopt,
                                     const QTimeZone& timeZone = QTimeZone::systemTimeZone());

    QUrl storageURL() const { return QUrl::fromLocalFile(m_baseURL); }
    const QString& storagePath() const { return m_baseURL; }

    void invalidateCache();

    QList<Tag> loadTags() override;
    void saveTags(const QList<Tag>& tags) override;
    void mutateTags(const TagsTransform& transform) override;

    QList<TimeRecord> loadRecords(const QDateTime& from, const QDateTime& to) override;
    QList<TimeRecord> loadRunningRecords() override;
    QList<TimeRecord> loadAllRecords() override;

    void saveRecord(const TimeRecord& record) override;
    void updateRecord(const TimeRecord& record) override;
    void deleteRecord(const TimeRecord& record) override;

    void saveImage(const QByteArray& data, const TimeRecord& record, const QString& filename) override;
    QByteArray loadImage(const QString& filename, const TimeRecord& record) override;
    void deleteImage(const QString& filename, const TimeRecord& record) override;
    // Image names come from files that other programs wrote: a name that is not one plain file
    // name is refused (load: imageNotFound; save: imageWriteFailed; delete: skipped), and its URL
    // is empty.
    QUrl imageURL(const QString& filename, const TimeRecord& record) const override;

    QString recordDirectoryURL(const TimeRecord& record) const;
    QString recordFileURL(const TimeRecord& record) const;

private:
    enum class FileOwner { Missing, ThisRecord, Other };

    void ensureCachePopulated();
    QList<TimeRecord> loadRecordsFromDisk(const QDateTime& from, const QDateTime& to) const;
    QList<TimeRecord> loadAllRecordsFromDisk() const;
    void readRecordFolder(const QString& folder, QList<TimeRecord>& into) const;
    static void ensureDirectoryExists(const QString& path);
    void updateCachesAfterWrite(const TimeRecord& record);
    static FileOwner ownerOf(const QString& path, const QUuid& id);
    QString imagePath(const QString& filename, const TimeRecord& record) const;

    QString m_baseURL;
    QTimeZone m_timeZone;
    QHash<QUuid, TimeRecord> m_recordsCache;
    QList<TimeRecord> m_sortedRecordsCache;
    bool m_cachePopulated = false;
};

} // namespace quorva
