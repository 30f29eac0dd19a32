#include "shared/storage/HybridStorageService.h"

#include "shared/utilities/Logger.h"

#include <QSet>

#include <algorithm>

namespace quorva {

HybridStorageService::HybridStorageService(const QString& storagePath,
                                           const std::optional<QTimeZone>& timeZone,
                                           AutomergeStorageService::Clock now)
    : m_legacy(storagePath, timeZone.value_or(QTimeZone::systemTimeZone())),
      m_automerge(storagePath, std::move(now), timeZone) {}

bool HybridStorageService::legacyDataIsInAutomergeStore() {
    const QList<Tag> legacyTags = m_legacy.loadTags();
    const QList<TimeRecord> legacyRecords = m_legacy.loadAllRecords();
    if (legacyTags.isEmpty() && legacyRecords.isEmpty())
        return true;
    if (!legacyTags.isEmpty()) {
        QSet<QUuid> tagIds;
        for (const Tag& tag : m_automerge.loadTags())
            tagIds.insert(tag.id());
        for (const Tag& tag : legacyTags) {
            if (!tagIds.contains(tag.id()))
                return false;
        }
    }
    if (!legacyRecords.isEmpty()) {
        QSet<QUuid> recordIds;
        for (const TimeRecord& record : m_automerge.loadAllRecords())
            recordIds.insert(record.id());
        for (const TimeRecord& record : legacyRecords) {
            if (!recordIds.contains(record.id()))
                return false;
        }
    }
    return true;
}

void HybridStorageService::checkAndMigrate(const ProgressHandler&) {
    if (m_migrationComplete)
        return;
    try {
        if (legacyDataIsInAutomergeStore()) {
            m_migrationComplete = true;
            return;
        }
        qCInfo(AppLogger::storage(),
               "checkAndMigrate: legacy data not in the automerge store, legacy reads stay on");
    } catch (const std::exception& error) {
        // Without a complete answer the fallback stays on: it can only show more, never hide data.
        qCCritical(AppLogger::storage(), "checkAndMigrate: legacy reads stay on - %s", error.what());
    }
}

QList<TimeRecord> HybridStorageService::mergeRecords(const QList<TimeRecord>& automerge,
                                                     const QList<TimeRecord>& legacy) {
    QSet<QUuid> automergeIds;
    for (const TimeRecord& record : automerge)
        automergeIds.insert(record.id());
    QList<TimeRecord> merged = automerge;
    for (const TimeRecord& record : legacy) {
        if (!automergeIds.contains(record.id()))
            merged.append(record);
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const TimeRecord& a, const TimeRecord& b) { return a.startTime() > b.startTime(); });
    return merged;
}

QList<Tag> HybridStorageService::mergeTags(const QList<Tag>& automerge, const QList<Tag>& legacy) {
    QSet<QUuid> automergeIds;
    for (const Tag& tag : automerge)
        automergeIds.insert(tag.id());
    QList<Tag> merged = automerge;
    for (const Tag& tag : legacy) {
        if (!automergeIds.contains(tag.id()))
            merged.append(tag);
    }
    return merged;
}

QList<Tag> HybridStorageService::loadTags() {
    QList<Tag> tags = m_automerge.loadTags();
    if (m_migrationComplete)
        return tags;
    // Legacy records name legacy tags: both lists are needed as long as records come from both.
    return mergeTags(tags, m_legacy.loadTags());
}

void HybridStorageService::saveTags(const QList<Tag>& tags) {
    m_automerge.saveTags(tags);
}

void HybridStorageService::mutateTags(const TagsTransform& transform) {
    if (m_migrationComplete) {
        m_automerge.mutateTags(transform);
        return;
    }
    // The transform sees the tags the reads show, so that looking a name up finds a legacy tag
    // instead of creating a second one. Legacy tags it leaves as they were stay where they are; one
    // it changes gets its automerge copy, which wins from then on.
    const QList<Tag> legacy = m_legacy.loadTags();
    m_automerge.mutateTags([&](const QList<Tag>& stored) {
        QSet<QUuid> storedIds;
        for (const Tag& tag : stored)
            storedIds.insert(tag.id());
        QList<Tag> result = transform(mergeTags(stored, legacy));
        result.removeIf(
            [&](const Tag& tag) { return !storedIds.contains(tag.id()) && legacy.contains(tag); });
        return result;
    });
}

QList<TimeRecord> HybridStorageService::loadRecords(const QDateTime& from, const QDateTime& to) {
    QList<TimeRecord> records = m_automerge.loadRecords(from, to);
    if (m_migrationComplete)
        return records;
    return mergeRecords(records, m_legacy.loadRecords(from, to));
}

QList<TimeRecord> HybridStorageService::loadRunningRecords() {
    QList<TimeRecord> records = m_automerge.loadRunningRecords();
    if (m_migrationComplete)
        return records;
    return mergeRecords(records, m_legacy.loadRunningRecords());
}

QList<TimeRecord> HybridStorageService::loadAllRecords() {
    QList<TimeRecord> records = m_automerge.loadAllRecords();
    if (m_migrationComplete)
        return records;
    return mergeRecords(records, m_legacy.loadAllRecords());
}

QHash<QUuid, QDateTime> HybridStorageService::tagLastUse() {
    if (m_migrationComplete)
        return m_automerge.tagLastUse();
    return FileStorageServiceProtocol::tagLastUse();
}

void HybridStorageService::saveRecord(const TimeRecord& record) {
    m_automerge.saveRecord(record);
}

void HybridStorageService::saveRecords(const QList<TimeRecord>& records, const SaveProgress& progress) {
    m_automerge.saveRecords(records, progress);
}

void HybridStorageService::updateRecord(const TimeRecord& record) {
    m_automerge.updateRecord(record);
}

std::optional<TimeRecord> HybridStorageService::endRunningRecord(const TimeRecord& record,
                                                                 const QDateTime& end) {
    if (std::optional<TimeRecord> ended = m_automerge.endRunningRecord(record, end);
        ended || m_migrationComplete)
        return ended;
    // A timer started before the migration may still live in the legacy files only.
    return FileStorageServiceProtocol::endRunningRecord(record, end);
}

void HybridStorageService::deleteRecord(const TimeRecord& record) {
    m_automerge.deleteRecord(record);
    try {
        m_legacy.deleteRecord(record);
    } catch (const std::exception&) {
        // Most records never had a legacy file; the legacy store has logged what it found.
    }
    // A legacy copy filed under an earlier start time (the record was edited in the app since)
    // would otherwise come back through the legacy read fallback once the automerge copy is gone.
    try {
        for (const TimeRecord& stored : m_legacy.loadAllRecords()) {
            if (stored.id() == record.id())
                m_legacy.deleteRecord(stored);
        }
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "deleteRecord: legacy copy not removed - %s", error.what());
    }
}

void HybridStorageService::saveImage(const QByteArray& data, const TimeRecord& record,
                                     const QString& filename) {
    m_automerge.saveImage(data, record, filename);
}

QByteArray HybridStorageService::loadImage(const QString& filename, const TimeRecord& record) {
    try {
        return m_automerge.loadImage(filename, record);
    } catch (const std::exception&) {
        // The legacy store reads the same folder and reports the failure in its own terms.
        return m_legacy.loadImage(filename, record);
    }
}

void HybridStorageService::deleteImage(const QString& filename, const TimeRecord& record) {
    m_automerge.deleteImage(filename, record);
    try {
        m_legacy.deleteImage(filename, record);
    } catch (const std::exception&) {
        // The automerge store has already removed the file; the legacy store logged its failure.
    }
}

QUrl HybridStorageService::imageURL(const QString& filename, const TimeRecord& record) const {
    return m_automerge.imageURL(filename, record);
}

QList<UnreadableStorageFile> HybridStorageService::unreadableFiles() const {
    return m_automerge.unreadableFiles();
}

void HybridStorageService::invalidateCache() {
    m_automerge.invalidateCache();
    m_legacy.invalidateCache();
}

void HybridStorageService::noteConflictCopiesLeft(const QStringList& copies,
                                                  const QList<UnreadableStorageFile>& notMerged,
                                                  const QStringList& filesNotRead) {
    m_automerge.noteConflictCopiesLeft(copies, notMerged, filesNotRead);
}

void HybridStorageService::mergeExternalChanges() {
    m_automerge.mergeExternalChanges();
    m_legacy.invalidateCache();
}

bool HybridStorageService::hasExternalChanges() const {
    return m_automerge.hasExternalChanges();
}

void HybridStorageService::writeBackHeldChanges() {
    m_automerge.writeBackHeldChanges();
}

void HybridStorageService::writeBackBeforeEnding() {
    m_automerge.writeBackBeforeEnding();
}

bool HybridStorageService::hasChangesToWriteBack() const {
    return m_automerge.hasChangesToWriteBack();
}

QList<RewrittenStorageFile> HybridStorageService::takeRewrittenFiles() {
    return m_automerge.takeRewrittenFiles();
}

} // namespace quorva
