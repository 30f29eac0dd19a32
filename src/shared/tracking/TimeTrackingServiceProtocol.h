#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

// The use cases on tags, timers, records and images. Synchronous; every operation may throw, and
// errors of its own are ServiceError.
class TimeTrackingServiceProtocol {
public:
    virtual ~TimeTrackingServiceProtocol() = default;

    virtual QList<Tag> getAllTags() = 0;
    virtual Tag createTag(const QString& name) = 0;
    virtual Tag getOrCreateTag(const QString& name) = 0;
    virtual void updateTag(const Tag& tag) = 0;
    virtual void deleteTag(const Tag& tag) = 0;
    virtual void archiveTag(const Tag& tag) = 0;
    virtual void unarchiveTag(const Tag& tag) = 0;

    virtual TimeRecord startTimer(const std::optional<QUuid>& tagId,
                                  const std::optional<QString>& comment) = 0;
    // Ends the timer now, or returns nothing when it is no longer running on disk (stopped or
    // deleted elsewhere meanwhile): an end already stored is kept.
    virtual std::optional<TimeRecord> stopTimer(const TimeRecord& record) = 0;
    virtual QList<TimeRecord> getRunningTimers() = 0;
    virtual QList<TimeRecord> getRecords(const QDateTime& from, const QDateTime& to) = 0;
    virtual QList<TimeRecord> getTodayRecords() = 0;
    virtual void updateRecord(const TimeRecord& record) = 0;
    virtual void deleteRecord(const TimeRecord& record) = 0;
    virtual TimeRecord createManualRecord(const QDateTime& startTime, const std::optional<QDateTime>& endTime,
                                          const std::optional<QUuid>& tagId,
                                          const std::optional<QString>& comment,
                                          const TimeRecord::Metadata& metadata) = 0;

    virtual TimeRecord addImage(const QByteArray& data, const TimeRecord& record, const QString& ext) = 0;
    virtual TimeRecord removeImage(qsizetype index, const TimeRecord& record) = 0;
};

} // namespace quorva
