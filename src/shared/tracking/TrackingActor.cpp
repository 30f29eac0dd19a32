/*
 * Forwards each tracking call to the service as a piece of work that runs later on the executor.
 * Calls that only list tags or records go through read(); those that can change something go
 * through run(). Each lambda copies its arguments, because the caller's references may be gone by
 * the time the work runs. Results and errors both come back through the returned future.
 */
#include "shared/tracking/TrackingActor.h"

namespace quorva {

// Neither pointer may be null: run() and read() dereference both without a check.
TrackingActor::TrackingActor(std::shared_ptr<TimeTrackingService> service,
                             std::shared_ptr<SerialExecutor> executor)
    : m_service(std::move(service)), m_executor(std::move(executor)) {}

QFuture<QList<Tag>> TrackingActor::getAllTags() {
    return read([](TimeTrackingService& service) { return service.getAllTags(); });
}

QFuture<Tag> TrackingActor::createTag(const QString& name) {
    return run([name](TimeTrackingService& service) { return service.createTag(name); });
}

QFuture<TimeTrackingService::SettledTags> TrackingActor::createTagKeeping(const QString& name) {
    return run([name](TimeTrackingService& service) { return service.createTagKeeping(name); });
}

QFuture<QList<Tag>> TrackingActor::createTags(const QStringList& names) {
    return run([names](TimeTrackingService& service) { return service.createTags(names); });
}

QFuture<QList<Tag>> TrackingActor::getOrCreateTags(const QStringList& names) {
    // A lookup that may also create tags counts as a change, so it is not queued as read work,
    // which can be given up when the program ends.
    return run([names](TimeTrackingService& service) { return service.getOrCreateTags(names); });
}

QFuture<TimeTrackingService::SettledTags> TrackingActor::getOrCreateTagsKeeping(const QStringList& names) {
    return run([names](TimeTrackingService& service) { return service.getOrCreateTagsKeeping(names); });
}

QFuture<Tag> TrackingActor::getOrCreateTag(const QString& name) {
    return run([name](TimeTrackingService& service) { return service.getOrCreateTag(name); });
}

QFuture<void> TrackingActor::updateTag(const Tag& tag) {
    // The work returns nothing, hence a future of void. It is still worth watching, since a failed
    // update is reported only there.
    return run([tag](TimeTrackingService& service) { service.updateTag(tag); });
}

QFuture<void> TrackingActor::deleteTag(const Tag& tag) {
    return run([tag](TimeTrackingService& service) { service.deleteTag(tag); });
}

QFuture<void> TrackingActor::archiveTag(const Tag& tag) {
    return run([tag](TimeTrackingService& service) { service.archiveTag(tag); });
}

QFuture<void> TrackingActor::unarchiveTag(const Tag& tag) {
    return run([tag](TimeTrackingService& service) { service.unarchiveTag(tag); });
}

QFuture<TimeRecord> TrackingActor::startTimer(const std::optional<QUuid>& tagId,
                                              const std::optional<QString>& comment) {
    // The optionals are copied as they are, so an absent tag or comment reaches the service as
    // absent, not as an empty value.
    return run([tagId, comment](TimeTrackingService& service) { return service.startTimer(tagId, comment); });
}

QFuture<std::optional<TimeRecord>> TrackingActor::stopTimer(const TimeRecord& record) {
    // A future that finishes with an empty optional is no error: the timer was no longer running
    // on disk. Failures arrive as an exception in the future instead.
    return run([record](TimeTrackingService& service) { return service.stopTimer(record); });
}

QFuture<QList<TimeRecord>> TrackingActor::getRunningTimers() {
    return read([](TimeTrackingService& service) { return service.getRunningTimers(); });
}

QFuture<QList<TimeRecord>> TrackingActor::getRecords(const QDateTime& from, const QDateTime& to) {
    return read([from, to](TimeTrackingService& service) { return service.getRecords(from, to); });
}

QFuture<QList<TimeRecord>> TrackingActor::getTodayRecords() {
    // No day is passed along, so what counts as today is settled when the work runs, not when it
    // is queued: a call made at 23:59:59 may run after midnight.
    return read([](TimeTrackingService& service) { return service.getTodayRecords(); });
}

QFuture<void> TrackingActor::updateRecord(const TimeRecord& record) {
    return run([record](TimeTrackingService& service) { service.updateRecord(record); });
}

QFuture<void> TrackingActor::restoreRecord(const TimeRecord& record) {
    return run([record](TimeTrackingService& service) { service.restoreRecord(record); });
}

QFuture<void> TrackingActor::deleteRecord(const TimeRecord& record, bool keepingImages) {
    return run([record, keepingImages](TimeTrackingService& service) {
        service.deleteRecord(record, keepingImages);
    });
}

QFuture<TimeTrackingService::SoftDeletion> TrackingActor::softDeleteRecord(const TimeRecord& record) {
    return run([record](TimeTrackingService& service) { return service.softDeleteRecord(record); });
}

QFuture<void> TrackingActor::purgeImages(const TimeRecord& record) {
    return run([record](TimeTrackingService& service) { service.purgeImages(record); });
}

QFuture<TimeRecord> TrackingActor::createManualRecord(const QDateTime& startTime,
                                                      const std::optional<QDateTime>& endTime,
                                                      const std::optional<QUuid>& tagId,
                                                      const std::optional<QString>& comment,
                                                      const TimeRecord::Metadata& metadata) {
    // Capturing by value copies the objects behind the reference parameters, not the references,
    // so all five arguments outlive the caller's own. No member is used inside, so the work does
    // not depend on this actor staying alive.
    return run([=](TimeTrackingService& service) {
        return service.createManualRecord(startTime, endTime, tagId, comment, metadata);
    });
}

QFuture<TimeRecord> TrackingActor::addImage(const QByteArray& data, const TimeRecord& record,
                                            const QString& ext) {
    // QByteArray shares its buffer, so the capture does not duplicate the image bytes. An array
    // made with fromRawData() still points at the caller's memory, which must then stay valid
    // until the work is done.
    return run(
        [data, record, ext](TimeTrackingService& service) { return service.addImage(data, record, ext); });
}

QFuture<TimeRecord> TrackingActor::removeImage(qsizetype index, const TimeRecord& record) {
    // The index travels with the copy of the record the caller held, even if other work changes
    // the stored record before this runs.
    return run([index, record](TimeTrackingService& service) { return service.removeImage(index, record); });
}

} // namespace quorva
