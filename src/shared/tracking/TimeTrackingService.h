#pragma once

#include "shared/storage/FileStorageServiceProtocol.h"
#include "shared/tracking/TimeTrackingServiceProtocol.h"

#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace quorva {

// Tags, timers, records and images over one storage back end: name and time-range validation, tag
// colours and the naming of image files. It keeps nothing between calls; every operation reads or
// writes the storage. Not thread-safe: run it on its data folder's serial executor.
class TimeTrackingService : public TimeTrackingServiceProtocol {
public:
    using Now = std::function<QDateTime()>;

    // Without `now`, the system clock; without a zone, the system's zone at each call decides what
    // "today" is.
    explicit TimeTrackingService(std::shared_ptr<FileStorageServiceProtocol> storage, Now now = {},
                                 const std::optional<QTimeZone>& timeZone = std::nullopt);

    const std::shared_ptr<FileStorageServiceProtocol>& storage() const { return m_storage; }

    // What a change of the tags settled: the tags asked for, as getAllTags shows them, and, when the
    // disk had no room for the change, the notice that it is made all the same and kept until there
    // is room. Thrown instead, the notice would lose what the caller goes on to make with the tags
    // (a timer started with a new tag) while the tags stay.
    struct SettledTags {
        QList<Tag> tags;
        std::optional<QString> notSavedYet;
    };

    QList<Tag> getAllTags() override;
    Tag createTag(const QString& name) override;
    // createTag, a change kept for want of room told rather than thrown.
    SettledTags createTagKeeping(const QString& name);
    // Creates a tag for each name, in their order, as createTag would one after another, but in one
    // write of the tag list: all are stored, or, when a name is refused or the write fails, none.
    QList<Tag> createTags(const QStringList& names);
    Tag getOrCreateTag(const QString& name) override;
    // The tag of each name, in their order, as getOrCreateTag would give them one after another: a
    // name already stored (without regard to case), or met before in the list, takes that tag; the
    // others are created, validated and coloured as createTag does, in one write of the tag list.
    // When a name is refused or the write fails, nothing is stored.
    QList<Tag> getOrCreateTags(const QStringList& names);
    // getOrCreateTags, a change kept for want of room told rather than thrown.
    SettledTags getOrCreateTagsKeeping(const QStringList& names);
    void updateTag(const Tag& tag) override;
    void deleteTag(const Tag& tag) override;
    void archiveTag(const Tag& tag) override;
    void unarchiveTag(const Tag& tag) override;

    TimeRecord startTimer(const std::optional<QUuid>& tagId, const std::optional<QString>& comment) override;
    // Never stores an end before the start: a timer whose start still lies ahead is refused.
    std::optional<TimeRecord> stopTimer(const TimeRecord& record) override;
    QList<TimeRecord> getRunningTimers() override;
    QList<TimeRecord> getRecords(const QDateTime& from, const QDateTime& to) override;
    // The records that start within the current calendar day (23 or 25 hours on clock changes).
    QList<TimeRecord> getTodayRecords() override;
    void updateRecord(const TimeRecord& record) override;
    void deleteRecord(const TimeRecord& record) override;
    TimeRecord createManualRecord(const QDateTime& startTime, const std::optional<QDateTime>& endTime,
                                  const std::optional<QUuid>& tagId, const std::optional<QString>& comment,
                                  const TimeRecord::Metadata& metadata) override;

    // Writes a soft-deleted record back with its own identifier, images and metadata.
    void restoreRecord(const TimeRecord& record);
    // Stores many records in their order as restoreRecord would, written in batches. A record with an
    // invalid time range ends it with that error once the records before it are stored; a storage
    // failure ends it with its error. The progress tells how many records are stored so far.
    void restoreRecords(const QList<TimeRecord>& records,
                        const FileStorageServiceProtocol::SaveProgress& progress);
    // With keepingImages, the record leaves storage and its image files stay for a later undo.
    void deleteRecord(const TimeRecord& record, bool keepingImages);
    // What softDeleteRecord did: the stored copy as it was just before, for an undo to write back (the
    // caller's may lack what was written since, a stop from elsewhere), or the caller's when none is
    // stored near its start; and, when the disk had no room for the deletion, the notice that it is
    // made and kept but not saved yet.
    struct SoftDeletion {
        TimeRecord stored;
        std::optional<QString> notSavedYet;
    };
    // The record leaves storage, its image files staying for a later undo.
    SoftDeletion softDeleteRecord(const TimeRecord& record);
    // Deletes the record's image files; failures are skipped.
    void purgeImages(const TimeRecord& record) noexcept;

    TimeRecord addImage(const QByteArray& data, const TimeRecord& record, const QString& ext) override;
    // An index outside the list returns the record unchanged.
    TimeRecord removeImage(qsizetype index, const TimeRecord& record) override;

private:
    QDateTime now() const;
    QTimeZone timeZone() const;
    static void validateName(const Tag& tag);
    // The time range and the comment's length.
    static void validateRecord(const TimeRecord& record);
    void storeTag(const Tag& tag);
    // The notice of a change of the tags that the store keeps for want of room; any other failure is
    // thrown.
    std::optional<QString> mutateTagsKeeping(const FileStorageServiceProtocol::TagsTransform& transform);
    // The tags as getAllTags shows them (their display colours), in the given order.
    QList<Tag> shownAsListed(QList<Tag> tags);

    std::shared_ptr<FileStorageServiceProtocol> m_storage;
    Now m_now;
    std::optional<QTimeZone> m_timeZone;
};

} // namespace quorva
