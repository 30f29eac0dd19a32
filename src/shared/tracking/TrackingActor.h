/*
 * Puts a synchronous tracking service behind futures, so that callers need not wait for storage.
 * The named methods are thin wrappers over the two templates, run() and read(), which callers may
 * also use directly to do several service steps as one piece of work. Both templates bind the
 * service to the work and hand it to the executor.
 */
#pragma once

#include <QFuture>

#include <memory>

#include "shared/tracking/ExecutorCalls.h"
#include "shared/tracking/TimeTrackingService.h"

namespace quorva {

// A data folder's tracking service, reached from the main thread: each call runs on the folder's
// serial executor (the one its storage uses) and answers with a future. Errors arrive as
// ServiceError.
class TrackingActor {
public:
    TrackingActor(std::shared_ptr<TimeTrackingService> service, std::shared_ptr<SerialExecutor> executor);

    QFuture<QList<Tag>> getAllTags();
    QFuture<Tag> createTag(const QString& name);
    QFuture<TimeTrackingService::SettledTags> createTagKeeping(const QString& name);
    QFuture<QList<Tag>> createTags(const QStringList& names);
    QFuture<QList<Tag>> getOrCreateTags(const QStringList& names);
    QFuture<TimeTrackingService::SettledTags> getOrCreateTagsKeeping(const QStringList& names);
    QFuture<Tag> getOrCreateTag(const QString& name);
    QFuture<void> updateTag(const Tag& tag);
    QFuture<void> deleteTag(const Tag& tag);
    QFuture<void> archiveTag(const Tag& tag);
    QFuture<void> unarchiveTag(const Tag& tag);

    QFuture<TimeRecord> startTimer(const std::optional<QUuid>& tagId, const std::optional<QString>& comment);
    QFuture<std::optional<TimeRecord>> stopTimer(const TimeRecord& record);
    QFuture<QList<TimeRecord>> getRunningTimers();
    QFuture<QList<TimeRecord>> getRecords(const QDateTime& from, const QDateTime& to);
    QFuture<QList<TimeRecord>> getTodayRecords();
    QFuture<void> updateRecord(const TimeRecord& record);
    QFuture<void> restoreRecord(const TimeRecord& record);
    QFuture<void> deleteRecord(const TimeRecord& record, bool keepingImages = false);
    QFuture<TimeTrackingService::SoftDeletion> softDeleteRecord(const TimeRecord& record);
    QFuture<void> purgeImages(const TimeRecord& record);
    QFuture<TimeRecord> createManualRecord(const QDateTime& startTime,
                                           const std::optional<QDateTime>& endTime,
                                           const std::optional<QUuid>& tagId,
                                           const std::optional<QString>& comment,
                                           const TimeRecord::Metadata& metadata);
    QFuture<TimeRecord> addImage(const QByteArray& data, const TimeRecord& record, const QString& ext);
    QFuture<TimeRecord> removeImage(qsizetype index, const TimeRecord& record);

    // The future's type follows what the work returns; a returned reference becomes a copy,
    // because the lambda deduces a plain value type. The lambda holds its own shared pointer, so
    // the service lives until the work is done even if the actor goes first. It is mutable so that
    // the work may change its own captures. Anything the work captures by reference must outlive
    // the call.
    template <typename Work> auto run(Work work) {
        return runOn(*m_executor,
                     [service = m_service, work = std::move(work)]() mutable { return work(*service); });
    }
    // Work that only reads, given up when the program ends before it started (readOn).
    template <typename Work> auto read(Work work) {
        // Bound as in run(), but meant for work that leaves nothing behind, since it may never
        // start. A change queued here could be lost at exit.
        return readOn(*m_executor,
                      [service = m_service, work = std::move(work)]() mutable { return work(*service); });
    }

private:
    // Shared with the work in the queue, which copies this pointer.
    std::shared_ptr<TimeTrackingService> m_service;
    std::shared_ptr<SerialExecutor> m_executor;
};

} // namespace quorva
