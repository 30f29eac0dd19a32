#pragma once

#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/LocalFileStorageService.h"

#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace quorva {

// The one storage object the rest of the program holds for a data folder. The automerge store
// takes every write and answers every read; records and tags still kept in the older JSON layout
// are added to the answers for as long as the automerge store lacks any of them, and deletions
// reach both stores.
class HybridStorageService : public FileStorageServiceProtocol {
public:
    using ProgressHandler = std::function<void(const QString&)>;

    // Nothing on disk is read or written. The time zone and the clock are for tests.
    explicit HybridStorageService(const QString& storagePath,
                                  const std::optional<QTimeZone>& timeZone = std::nullopt,
                                  AutomergeStorageService::Clock now = {});

    QUrl storageURL() const { return m_automerge.storageURL(); }
    const QString& storagePath() const { return m_automerge.storagePath(); }

    // Turns the legacy read fallback off, but only when the automerge store already holds every
    // legacy tag and record: switching it off earlier would hide data that exists only in the
    // older layout. Never fails and never calls the progress handler; nothing is rewritten.
    void checkAndMigrate(const ProgressHandler& progressHandler = {});
    bool isMigrationComplete() const { return m_migrationComplete; }

    QList<Tag> loadTags() override;
    void saveTags(const QList<Tag>& tags) override;
    void mutateTags(const TagsTransform& transform) override;

    QList<TimeRecord> loadRecords(const QDateTime& from, const QDateTime& to) override;
    QList<TimeRecord> loadRunningRecords() override;
    QList<TimeRecord> loadAllRecords() override;
    QHash<QUuid, QDateTime> tagLastUse() override;

    void saveRecord(const TimeRecord& record) override;
    void saveRecords(const QList<TimeRecord>& records, const SaveProgress& progress) override;
    void updateRecord(const TimeRecord& record) override;
    std::optional<TimeRecord> endRunningRecord(const TimeRecord& record, const QDateTime& end) override;
    void deleteRecord(const TimeRecord& record) override;

    void saveImage(const QByteArray& data, const TimeRecord& record, const QString& filename) override;
    QByteArray loadImage(const QString& filename, const TimeRecord& record) override;
    void deleteImage(const QString& filename, const TimeRecord& record) override;
    QUrl imageURL(const QString& filename, const TimeRecord& record) const override;

    QList<UnreadableStorageFile> unreadableFiles() const;
    void invalidateCache();
    // See AutomergeStorageService::noteConflictCopiesLeft.
    void noteConflictCopiesLeft(const QStringList& copies, const QList<UnreadableStorageFile>& notMerged = {},
                                const QStringList& filesNotRead = {});
    // See AutomergeStorageService::mergeExternalChanges; the legacy store's cache is dropped.
    void mergeExternalChanges();
    bool hasExternalChanges() const;
    // See AutomergeStorageService::writeBackHeldChanges and takeRewrittenFiles.
    void writeBackHeldChanges();
    void writeBackBeforeEnding();
    bool hasChangesToWriteBack() const;
    QList<RewrittenStorageFile> takeRewrittenFiles();
    // See AutomergeStorageService::unwrittenChanges, keepUnwrittenChangesAside and takeKeptChangesSaved.
    AutomergeStorageService::UnwrittenChanges unwrittenChanges() const {
        return m_automerge.unwrittenChanges();
    }
    // From any thread.
    AutomergeStorageService::Published published() const { return m_automerge.published(); }
    AutomergeStorageService::KeptAside keepUnwrittenChangesAside() {
        return m_automerge.keepUnwrittenChangesAside();
    }
    bool takeKeptChangesSaved() { return m_automerge.takeKeptChangesSaved(); }
    // See AutomergeStorageService::holdFile.
    void holdFile(const QString& path, const automerge::Document& merged) {
        m_automerge.holdFile(path, merged);
    }

    // The automerge records, then the legacy records whose identifiers the automerge list lacks,
    // latest start first; equal starts keep that order.
    static QList<TimeRecord> mergeRecords(const QList<TimeRecord>& automerge,
                                          const QList<TimeRecord>& legacy);

    // The automerge tags, then the legacy tags whose identifiers the automerge list lacks.
    static QList<Tag> mergeTags(const QList<Tag>& automerge, const QList<Tag>& legacy);

private:
    bool legacyDataIsInAutomergeStore();

    LocalFileStorageService m_legacy;
    AutomergeStorageService m_automerge;
    bool m_migrationComplete = false;
};

} // namespace quorva
