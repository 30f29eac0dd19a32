// Starting and stopping timers, turning typed tag names into tags, and the widget refresh.

#include "app/state/AppState.h"
#include "shared/tracking/TimerStopFailures.h"

#include <QPointer>

namespace quorva {

QCoro::Task<> AppState::startTimerThrowing(std::optional<QUuid> tagId, std::optional<QString> comment) {
    // Until the user has said where the data lives, a timer would run in a folder that the choice
    // is about to replace, and vanish from the windows while it runs on.
    if (!m_storageLocationManager.hasSelectedLocation())
        throw ServiceError(ServiceError::Kind::storage,
                           QStringLiteral("Choose where Quorva keeps its data before starting a timer."));
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    std::optional<TimeRecord> started;
    std::optional<ServiceError> kept;
    try {
        started = co_await await(service->startTimer(tagId, comment));
    } catch (const ServiceError& error) {
        if (error.kind() != ServiceError::Kind::notSavedYet)
            throw;
        kept = error;
    }
    if (!isCurrent(service))
        co_return;
    markLocalChange();
    if (kept) {
        // Kept for want of room, the timer runs all the same: shown as the store holds it, so that
        // it is not started twice.
        reportError(*kept);
        co_await loadData();
        co_await syncWidgetData();
        co_return;
    }
    const TimeRecord& record = *started;
    m_runningTimers.append(record);
    placeInToday(record);
    noteTagUsage(record.tagId(), record.startTime());
    m_recentTagIds = m_recentTagsStore.track(tagId);
    co_await syncWidgetData();
}

QCoro::Task<> AppState::startTimer(std::optional<QUuid> tagId, std::optional<QString> comment) {
    std::optional<ServiceError> failure;
    try {
        co_await startTimerThrowing(tagId, comment);
    } catch (const ServiceError& error) {
        failure = error;
    }
    // A start the store kept for want of room is made, and told as such already: this one is not,
    // and the notice says so before the store's reason (the refusal before a folder is chosen says
    // it in its own words).
    if (failure && m_storageLocationManager.hasSelectedLocation())
        reportError(QStringLiteral("The timer did not start. ") + failure->message());
    else if (failure)
        reportError(*failure);
}

QCoro::Task<> AppState::startTimerWithTagName(QString tagName, std::optional<QString> comment) {
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    const std::optional<QUuid> id = co_await tagId(tagName);
    // A tag made in the folder shown before would be no tag in the one shown now.
    if (!isCurrent(service))
        co_return;
    co_await startTimerThrowing(id, comment);
}

QCoro::Task<std::optional<QString>> AppState::stopTimer(TimeRecord record) {
    co_return co_await stopTimer(std::move(record), true);
}

QCoro::Task<std::optional<QString>> AppState::stopTimer(TimeRecord record, bool syncWidgets) {
    // The editors' writes may outlast the state (a window closing at quit).
    const QPointer<AppState> alive(this);
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    co_await writePendingEdits();
    if (!alive || !isCurrent(service))
        co_return std::nullopt;
    const QUuid id = record.id();
    m_runningTimers.leaving(id);
    std::optional<TimeRecord> stopped;
    std::optional<QString> failure;
    try {
        stopped = co_await await(service->stopTimer(record));
    } catch (const ServiceError& error) {
        failure = error.message();
        // Kept for want of room, the timer is stopped all the same: shown stopped, so that an edit
        // of the copy shown does not set it running again.
        if (error.kind() == ServiceError::Kind::notSavedYet) {
            setErrorMessage(failure);
            failure.reset();
        }
    }
    if (failure) {
        setErrorMessage(failure);
        m_runningTimers.stayed(id);
        co_return failure;
    }
    if (!isCurrent(service)) {
        m_runningTimers.stayed(id);
        co_return std::nullopt;
    }
    markLocalChange();
    m_runningTimers.remove(id);
    if (stopped) {
        placeInToday(*stopped);
    } else {
        // Ended or deleted elsewhere meanwhile, or kept for want of room: what the store holds is shown.
        co_await loadData();
    }
    if (syncWidgets)
        co_await syncWidgetData();
    m_runningTimers.stayed(id);
    co_return std::nullopt;
}

QCoro::Task<> AppState::stopAllTimers() {
    const QPointer<AppState> alive(this);
    co_await writePendingEdits();
    if (!alive)
        co_return;
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    const QList<TimeRecord> timers = m_runningTimers.list();
    // Named as they were when the stop began: a failure says which timers still run.
    TimerStopFailures failures(m_tagsByID, m_environment.timeZone.value_or(QTimeZone::systemTimeZone()));
    for (const TimeRecord& timer : timers) {
        // The timers of a folder no longer shown are not this folder's to stop.
        if (!isCurrent(service))
            co_return;
        if (const std::optional<QString> failure = co_await stopTimer(timer, false))
            failures.add(timer, *failure);
    }
    co_await syncWidgetData();
    if (!failures.isEmpty())
        reportError(failures.message());
}

QCoro::Task<std::optional<QUuid>> AppState::tagId(QString name) {
    if (name.isEmpty())
        co_return std::nullopt;
    if (const std::optional<Tag> found = findByName(m_tags, name))
        co_return found->id();
    const Tag created = co_await createTagThrowing(name);
    co_return created.id();
}

std::optional<QUuid> AppState::findTagId(const QString& name) const {
    if (name.isEmpty())
        return std::nullopt;
    if (const std::optional<Tag> found = findByName(m_tags, name))
        return found->id();
    return std::nullopt;
}

QCoro::Task<> AppState::syncWidgetData() {
    m_recentTagIds = m_recentTagsStore.load();
    // Awaits below wait on named futures: g++ 12 destroys temporaries built inside an awaited
    // expression twice.
    QFuture<void> synced = m_liveActivityService.sync(m_runningTimers.list(), m_tags);
    // Without a controller the sync is done at once; awaiting it anyway would give other work a turn.
    if (!synced.isFinished())
        co_await await(synced);
    if (!m_widgetDataService.canPublish())
        co_return;

    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    QList<TimeRecord> periodRecords;
    try {
        QFuture<QList<TimeRecord>> periodRead = WidgetDataService::periodRecords(*service, now());
        periodRecords = co_await await(periodRead);
    } catch (const std::exception&) {
        // The snapshot is still worth writing; its week and month fall back to today's records.
        periodRecords = m_todayRecords;
    }
    // A folder switch during the read: the new folder's load refreshes the widgets itself.
    if (m_services.tracking != service)
        co_return;
    m_widgetDataService.updateWidgetData(m_runningTimers.list(), m_todayRecords, periodRecords, m_tags,
                                         m_recentTagIds);
}

} // namespace quorva
