#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

// The one contract through which tags, time records and record images are stored and read. The
// operations are synchronous and may throw; a later layer runs each implementation on its own serial
// executor, so an implementation never needs to guard against its own operations interleaving.
class FileStorageServiceProtocol {
public:
    // Called once, inside mutateTags, with the stored tags; returns the new list or throws. It may
    // run on another thread than the caller's and is not kept.
    using TagsTransform = std::function<QList<Tag>(const QList<Tag>&)>;
    // Told, during saveRecords, how many of its records are stored so far. It may be called while the
    // store holds the data folder's lock, so it must return quickly.
    using SaveProgress = std::function<void(qsizetype stored)>;

    virtual ~FileStorageServiceProtocol() = default;

    // Every stored tag, archived ones included, in the store's own order.
    virtual QList<Tag> loadTags() = 0;
    // Replaces the stored list: tags missing from it are removed.
    virtual void saveTags(const QList<Tag>& tags) = 0;
    // Reads, transforms and stores in one step; a failing transform stores nothing and its error
    // reaches the caller unchanged.
    virtual void mutateTags(const TagsTransform& transform) = 0;

    // The records with from <= startTime <= to, latest start first.
    virtual QList<TimeRecord> loadRecords(const QDateTime& from, const QDateTime& to) = 0;
    // The records without an end, latest start first.
    virtual QList<TimeRecord> loadRunningRecords() = 0;
    virtual QList<TimeRecord> loadAllRecords() = 0;
    // When each tag was last used: the latest start among all records on it. Stores that can read
    // these two fields alone, without building every record, do so.
    virtual QHash<QUuid, QDateTime> tagLastUse() {
        QHash<QUuid, QDateTime> lastUse;
        for (const TimeRecord& record : loadAllRecords()) {
            if (record.tagId())
                noteTagUse(lastUse, *record.tagId(), record.startTime());
        }
        return lastUse;
    }
    static void noteTagUse(QHash<QUuid, QDateTime>& lastUse, const QUuid& tagId, const QDateTime& start) {
        auto known = lastUse.find(tagId);
        if (known == lastUse.end())
            lastUse.insert(tagId, start);
        else if (*known < start)
            *known = start;
    }

    virtual void saveRecord(const TimeRecord& record) = 0;
    // Saves the records in their order as saveRecord would, for stores that can write many at a time
    // far cheaper than one by one. A failure ends the call with its error; the records reported as
    // stored by then remain stored, and no others.
    virtual void saveRecords(const QList<TimeRecord>& records, const SaveProgress& progress) {
        for (qsizetype i = 0; i < records.size(); ++i) {
            saveRecord(records.at(i));
            if (progress)
                progress(i + 1);
        }
    }
    // Like saveRecord, and also removes the copy filed under the record's former start time.
    virtual void updateRecord(const TimeRecord& record) = 0;
    // Removes the record and the image files its list names.
    virtual void deleteRecord(const TimeRecord& record) = 0;
    // Gives the stored record this end, but only while it still runs: a record that another writer
    // has ended keeps its end, and one that is gone stays gone. Only the end is written, so edits
    // saved since the caller's copy was read stay. Returns the record as stored, or nothing when it
    // was not running. Stores that can, read and write in one step
    // under their lock; this default reads first.
    virtual std::optional<TimeRecord> endRunningRecord(const TimeRecord& record, const QDateTime& end) {
        const QList<TimeRecord> running = loadRunningRecords();
        const auto stored = std::find_if(running.begin(), running.end(), [&](const TimeRecord& candidate) {
            return candidate.id() == record.id();
        });
        if (stored == running.end())
            return std::nullopt;
        TimeRecord ended = *stored;
        ended.setEndTime(end);
        updateRecord(ended);
        return ended;
    }

    // Image files live in the month folder of the record's start time.
    virtual void saveImage(const QByteArray& data, const TimeRecord& record, const QString& filename) = 0;
    // Fails with FileStorageError::imageNotFound when there is no such file.
    virtual QByteArray loadImage(const QString& filename, const TimeRecord& record) = 0;
    // A missing file is no error.
    virtual void deleteImage(const QString& filename, const TimeRecord& record) = 0;
    // Where the image is or would be; touches nothing on disk and may be called from any thread.
    virtual QUrl imageURL(const QString& filename, const TimeRecord& record) const = 0;
};

} // namespace quorva
