// Writing edited records, and deleting records with a 60 s undo.

#include "app/state/AppState.h"

#include <algorithm>

#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

QCoro::Task<bool> AppState::autoSaveRunningTimer(TimeRecord record) {
    const QUuid id = record.id();
    // Somebody else is ending or removing this timer; saving it now would bring it back as running.
    if (!m_runningTimers.maySave(id))
        co_return false;
    co_await updateRecordThrowing(record);
    co_return true;
}

QCoro::Task<> AppState::updateRecordThrowing(TimeRecord record) {
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    std::optional<ServiceError> failure;
    try {
        co_await await(service->updateRecord(record));
    } catch (const ServiceError& error) {
        failure = error;
    }
    // Kept for want of room, the change is made all the same: shown made, then told to the caller.
    const bool made = !failure || failure->kind() == ServiceError::Kind::notSavedYet;
    if (failure)
        setErrorMessage(failure->message());
    if (made && isCurrent(service)) {
        updateRecordInState(record);
        noteTagUsage(record.tagId(), record.startTime());
        co_await syncWidgetData();
    }
    if (failure)
        throw *failure;
}

namespace {

qsizetype indexIn(const QList<TimeRecord>& records, const QUuid& id) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&id](const TimeRecord& record) { return record.id() == id; });
    return found == records.end() ? -1 : qsizetype(found - records.begin());
}

} // namespace

bool AppState::placeInToday(const TimeRecord& record) {
    const QTimeZone zone = m_environment.timeZone.value_or(QTimeZone::systemTimeZone());
    const bool startsToday = record.startTime().toTimeZone(zone).date() == now().toTimeZone(zone).date();
    const qsizetype shown = indexIn(m_todayRecords, record.id());
    if (shown < 0 && !startsToday)
        return false;
    if (shown >= 0 && startsToday && m_todayRecords[shown].startTime() == record.startTime()) {
        m_todayRecords[shown] = record;
    } else {
        if (shown >= 0)
            m_todayRecords.removeAt(shown);
        if (startsToday) {
            // Ahead of those that start at the same moment: a timer just started comes first.
            const auto later = [](const TimeRecord& a, const TimeRecord& b) {
                return a.startTime() > b.startTime();
            };
            m_todayRecords.insert(
                std::lower_bound(m_todayRecords.begin(), m_todayRecords.end(), record, later), record);
        }
    }
    emit todayRecordsChanged();
    return true;
}

void AppState::updateRecordInState(const TimeRecord& record) {
    const QString id = UuidText::format(record.id());
    qCInfo(AppLogger::app, "[AppState] updateRecordInState: ENTER - record=%s, images=%s", qUtf8Printable(id),
           qUtf8Printable(AppLogger::printed(record.images())));
    markLocalChange();

    const auto logReplaced = [&record](const char* name, std::optional<qsizetype> index) {
        if (!index) {
            qCInfo(AppLogger::app, "[AppState] updateRecordInState: NOT found in %s", name);
            return;
        }
        qCInfo(AppLogger::app, "[AppState] updateRecordInState: found in %s at index %ld", name,
               long(*index));
        qCInfo(AppLogger::app, "[AppState] updateRecordInState: updated %s, now images=%s", name,
               qUtf8Printable(AppLogger::printed(record.images())));
    };
    const qsizetype before = indexIn(m_todayRecords, record.id());
    std::optional<qsizetype> today;
    if (before >= 0)
        today = before;
    // A save may move the record to another day, or from another day into today. The history shows
    // the record on its day, also a day outside today.
    if (!placeInToday(record))
        raiseHistoryRevision();
    logReplaced("todayRecords", today);
    logReplaced("runningTimers", m_runningTimers.replace(record));
    qCInfo(AppLogger::app, "[AppState] updateRecordInState: EXIT");
}

QCoro::Task<std::optional<QString>> AppState::softDeleteRecord(TimeRecord record) {
    const QUuid id = record.id();
    if (m_pendingDeletions.contains(id))
        co_return std::nullopt;
    // A second request while the first is being written shares its deletion and its result.
    if (const std::optional<PendingDeletions::Outcome> written = m_pendingDeletions.beingWritten(id))
        co_return co_await await(*written);

    auto result = std::make_shared<QPromise<std::optional<QString>>>();
    result->start();
    QFuture<std::optional<QString>> deletion = result->future();
    m_pendingDeletions.writing(id, deletion);
    m_runningTimers.leaving(id);
    performSoftDelete(record, m_services.tracking, result);
    const std::optional<QString> outcome = co_await await(deletion);
    m_pendingDeletions.written(id);
    m_runningTimers.stayed(id);
    co_return outcome;
}

QCoro::Task<> AppState::performSoftDelete(TimeRecord record, std::shared_ptr<TrackingActor> service,
                                          std::shared_ptr<QPromise<std::optional<QString>>> result) {
    QFuture<TimeTrackingService::SoftDeletion> deleted = service->softDeleteRecord(record);
    std::optional<QString> failure;
    // What an undo writes back: the record as stored when it left, which may be newer than the
    // copy shown here (a stop from elsewhere that the window has not caught up with).
    std::optional<TimeRecord> stored = record;
    try {
        const TimeTrackingService::SoftDeletion deletion = co_await await(deleted);
        stored = deletion.stored;
        // Kept for want of room, the deletion is made all the same: its undo is offered, and the
        // images wait for the undo's end as they would otherwise. It is told as an edit kept so is
        // told, in a notice, and the caller goes on as after any deletion made.
        if (deletion.notSavedYet) {
            setErrorMessage(deletion.notSavedYet);
            reportError(*deletion.notSavedYet);
        }
    } catch (const ServiceError& error) {
        failure = error.message();
        stored.reset();
    }
    if (failure)
        setErrorMessage(failure);
    if (!stored) {
        // Nothing changed: the record stays where it is shown.
    } else if (!isCurrent(service)) {
        // The folder was switched meanwhile: there is no undo to offer in the new one, so the kept
        // images go now.
        co_await await(service->purgeImages(record));
    } else {
        markLocalChange();
        m_todayRecords.removeIf([&record](const TimeRecord& shown) { return shown.id() == record.id(); });
        emit todayRecordsChanged();
        m_runningTimers.remove(record.id());
        m_pendingDeletions.add({record.id(), *stored, now()});
        co_await syncWidgetData();
    }
    result->addResult(failure);
    result->finish();
}

QCoro::Task<> AppState::undoDelete(PendingDeletion deletion) {
    const auto taken = m_pendingDeletions.take(deletion.id);
    if (!taken)
        co_return;
    const auto [index, pending] = *taken;

    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    QFuture<void> restored = service->restoreRecord(pending.record);
    std::optional<QString> failure;
    bool made = true;
    try {
        co_await await(restored);
    } catch (const ServiceError& error) {
        failure = error.message();
        // Kept for want of room, the record is back all the same: its images must not go with the
        // end of an undo window shown again.
        made = error.kind() == ServiceError::Kind::notSavedYet;
    }
    const bool sameFolder = isCurrent(service);
    if (made) {
        if (failure)
            reportError(*failure);
        if (!sameFolder)
            co_return;
        markLocalChange();
        const TimeRecord& record = pending.record;
        if (record.isRunning())
            m_runningTimers.append(record);
        placeInToday(record);
        raiseHistoryRevision();
        co_await syncWidgetData();
        co_return;
    }
    if (sameFolder) {
        m_pendingDeletions.putBack(index, pending);
    } else {
        co_await await(service->purgeImages(pending.record));
    }
    reportError(*failure);
}

} // namespace quorva
