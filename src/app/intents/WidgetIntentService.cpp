#include "app/intents/WidgetIntentService.h"

#include "shared/tracking/TimerStopFailures.h"

#include "shared/tracking/StorageLocationManager.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"
#include "shared/widgets/LiveActivityService.h"
#include "shared/widgets/WidgetDataConstants.h"
#include "shared/widgets/WidgetDataService.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThread>
#include <QTimer>

namespace quorva {

namespace {

WidgetIntentService::Factory& liveFactory() {
    static WidgetIntentService::Factory factory;
    return factory;
}

WidgetIntentService::PendingEditsWriter& pendingEditsWriter() {
    static WidgetIntentService::PendingEditsWriter writer;
    return writer;
}

QCoro::Task<> writePendingEdits() {
    // A copy: the writer may be replaced while it runs.
    const WidgetIntentService::PendingEditsWriter writer = pendingEditsWriter();
    if (writer)
        co_await writer();
}

QByteArray idText(const QUuid& id) {
    return UuidText::format(id).toUtf8();
}

QList<QUuid> idsOf(const QList<TimeRecord>& records) {
    QList<QUuid> ids;
    ids.reserve(records.size());
    for (const TimeRecord& record : records)
        ids.append(record.id());
    return ids;
}

// Runs `work` to its end and then finishes the promise, keeping what it threw.
QCoro::Task<> runAndFinish(std::function<QCoro::Task<>()> work, std::shared_ptr<QPromise<void>> promise,
                           std::shared_ptr<std::exception_ptr> failure) {
    try {
        QCoro::Task<> running = work();
        co_await running;
    } catch (...) {
        *failure = std::current_exception();
    }
    promise->finish();
}

// Runs `work` on the thread `context` lives in (the application's main thread, where its state
// is) and resumes here once it has finished there; at once when that is this thread.
QCoro::Task<> onThreadOf(QObject* context, std::function<QCoro::Task<>()> work) {
    if (QThread::currentThread() == context->thread()) {
        QCoro::Task<> running = work();
        co_await running;
        co_return;
    }
    auto promise = std::make_shared<QPromise<void>>();
    auto failure = std::make_shared<std::exception_ptr>();
    QFuture<void> done = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        context, [work = std::move(work), promise, failure] { runAndFinish(work, promise, failure); },
        Qt::QueuedConnection);
    co_await done;
    if (*failure)
        std::rethrow_exception(*failure);
}

} // namespace

WidgetIntentService::WidgetIntentService(ServiceGraph services,
                                         std::shared_ptr<WidgetDataService> widgetDataService,
                                         RecentTagsStore recentTags,
                                         std::shared_ptr<LiveActivityService> liveActivities,
                                         NotificationCenter& notifications)
    : m_services(std::move(services)), m_widgetDataService(std::move(widgetDataService)),
      m_recentTags(std::move(recentTags)), m_liveActivities(std::move(liveActivities)),
      m_notifications(&notifications) {}

WidgetIntentService WidgetIntentService::live() {
    if (const Factory& factory = liveFactory())
        return factory();
    return defaultLive();
}

WidgetIntentService WidgetIntentService::defaultLive() {
    return onFolder(StorageLocationManager::shared().storageURL(), NotificationCenter::defaultCenter(),
                    openAppGroupSettings());
}

void WidgetIntentService::setLiveFactory(Factory factory) {
    liveFactory() = std::move(factory);
}

void WidgetIntentService::setPendingEditsWriter(PendingEditsWriter writer) {
    pendingEditsWriter() = std::move(writer);
}

WidgetIntentService::Factory WidgetIntentService::installedLiveFactory() {
    return liveFactory();
}

WidgetIntentService WidgetIntentService::onFolder(const QString& folder, NotificationCenter& notifications,
                                                  std::shared_ptr<QSettings> appGroupSettings,
                                                  const ServiceGraph::Options& options) {
    return WidgetIntentService(
        ServiceGraph::forFolder(folder, options), std::make_shared<WidgetDataService>(),
        RecentTagsStore(std::move(appGroupSettings)), std::make_shared<LiveActivityService>(), notifications);
}

WidgetIntentService::Factory
WidgetIntentService::throughGraph(std::function<ServiceGraph()> services, NotificationCenter& notifications,
                                  std::function<std::shared_ptr<QSettings>()> appGroupSettings) {
    return [services = std::move(services), &notifications, appGroupSettings = std::move(appGroupSettings)] {
        return WidgetIntentService(services(), std::make_shared<WidgetDataService>(),
                                   RecentTagsStore(appGroupSettings()),
                                   std::make_shared<LiveActivityService>(), notifications);
    };
}

std::shared_ptr<QSettings> WidgetIntentService::openAppGroupSettings() {
    return std::make_shared<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       WidgetDataConstants::appGroupIdentifier);
}

// Every co_await below waits on a named object: g++ 12 destroys some temporaries of an awaited
// expression twice (a lambda's captures, for one), which corrupts the heap.

QCoro::Task<> WidgetIntentService::checkMigration() {
    QFuture<void> checked = m_services.storage->checkAndMigrate();
    co_await checked;
}

QCoro::Task<TimeRecord> WidgetIntentService::start(std::optional<QString> tagName,
                                                   std::optional<QString> comment) {
    QCoro::Task<> migration = checkMigration();
    co_await migration;
    std::optional<QUuid> tagId;
    std::optional<QString> tagNotSavedYet;
    if (tagName && !tagName->isEmpty()) {
        QFuture<TimeTrackingService::SettledTags> lookup =
            m_services.tracking->getOrCreateTagsKeeping(QStringList{*tagName});
        const TimeTrackingService::SettledTags settled = co_await lookup;
        tagId = settled.tags.first().id();
        tagNotSavedYet = settled.notSavedYet;
    }
    QCoro::Task<TimeRecord> started = startResolved(tagId, std::move(comment));
    const TimeRecord record = co_await started;
    // A new tag kept for want of room is the timer's tag all the same; the answer says it is not
    // saved yet, as for the timer itself.
    if (tagNotSavedYet)
        throw ServiceError(ServiceError::Kind::notSavedYet, *tagNotSavedYet);
    co_return record;
}

QCoro::Task<TimeRecord> WidgetIntentService::start(std::optional<QUuid> tagId) {
    QCoro::Task<> migration = checkMigration();
    co_await migration;
    if (tagId) {
        std::optional<ServiceError> failure;
        QList<Tag> tags;
        QFuture<QList<Tag>> tagsRead = m_services.tracking->getAllTags();
        try {
            tags = co_await tagsRead;
        } catch (const ServiceError& error) {
            failure = error;
        }
        if (failure) {
            if (failure->kind() != ServiceError::Kind::tagsFileUnreadable)
                throw *failure;
            qCCritical(AppLogger::intents, "Widget start: tags unreadable, tag %s not checked",
                       idText(*tagId).constData());
        } else if (std::none_of(tags.cbegin(), tags.cend(),
                                [&](const Tag& tag) { return tag.id() == *tagId; })) {
            qCCritical(AppLogger::intents, "Widget start: unknown tag %s, starting untagged",
                       idText(*tagId).constData());
            tagId.reset();
        }
    }
    QCoro::Task<TimeRecord> started = startResolved(tagId, std::nullopt);
    co_return co_await started;
}

QCoro::Task<TimeRecord> WidgetIntentService::startResolved(std::optional<QUuid> tagId,
                                                           std::optional<QString> comment) {
    QFuture<TimeRecord> start = m_services.tracking->startTimer(tagId, comment);
    std::optional<TimeRecord> started;
    std::optional<ServiceError> kept;
    try {
        started = co_await start;
    } catch (const ServiceError& error) {
        if (error.kind() != ServiceError::Kind::notSavedYet)
            throw;
        kept = error;
    }
    // Kept for want of room, the timer runs all the same: remembered, shown in the widgets and the
    // window, and then told as not saved yet.
    m_recentTags.track(tagId);
    if (started)
        qCInfo(AppLogger::intents, "Intent start: timer %s", idText(started->id()).constData());
    else
        qCWarning(AppLogger::intents, "Intent start: timer kept, not saved yet");
    QCoro::Task<> published = publish();
    co_await published;
    if (kept)
        throw *kept;
    co_return *started;
}

QCoro::Task<std::optional<TimeRecord>> WidgetIntentService::stop(QUuid timerId) {
    QCoro::Task<> migration = checkMigration();
    co_await migration;
    QFuture<QList<TimeRecord>> runningRead = m_services.tracking->getRunningTimers();
    const QList<TimeRecord> running = co_await runningRead;
    QList<TimeRecord> toStop;
    for (const TimeRecord& record : running) {
        if (record.id() == timerId) {
            toStop.append(record);
            break;
        }
    }
    std::optional<TimeRecord> stopped;
    if (toStop.isEmpty()) {
        qCCritical(AppLogger::intents, "Widget stop: timer %s is not running", idText(timerId).constData());
    } else {
        QCoro::Task<QList<TimeRecord>> stopping = announcingStop(std::move(toStop));
        const QList<TimeRecord> ended = co_await stopping;
        if (!ended.isEmpty())
            stopped = ended.first();
        qCInfo(AppLogger::intents, "Widget stop: timer %s", idText(timerId).constData());
    }
    QCoro::Task<> published = publish();
    co_await published;
    co_return stopped;
}

QCoro::Task<qsizetype> WidgetIntentService::stopAll() {
    QCoro::Task<> migration = checkMigration();
    co_await migration;
    QFuture<QList<TimeRecord>> runningRead = m_services.tracking->getRunningTimers();
    const QList<TimeRecord> running = co_await runningRead;
    qsizetype stopped = 0;
    if (!running.isEmpty()) {
        QCoro::Task<QList<TimeRecord>> stopping = announcingStop(running);
        stopped = (co_await stopping).size();
        qCInfo(AppLogger::intents, "Intent stop all: %ld of %ld timers", static_cast<long>(stopped),
               static_cast<long>(running.size()));
    }
    QCoro::Task<> published = publish();
    co_await published;
    co_return stopped;
}

QCoro::Task<QList<TimeRecord>> WidgetIntentService::announcingStop(QList<TimeRecord> records) {
    const QList<QUuid> ids = idsOf(records);
    // Where the state lives, before the first stop is written: the edits typed there are written,
    // and the state hides the timers (delivered inside the posting call).
    QCoro::Task<> prepared =
        onThreadOf(m_notifications, [notifications = m_notifications, ids]() -> QCoro::Task<> {
            QCoro::Task<> edits = writePendingEdits();
            co_await edits;
            notifications->postTimersStopping(ids);
        });
    co_await prepared;
    QList<TimeRecord> stopped;
    // A timer that cannot stop (its start after now, a record another writer locked) leaves the
    // others to stop all the same; the answer names the ones that still run.
    std::optional<ServiceError> failure;
    QList<std::pair<TimeRecord, QString>> refused;
    // A stop the store keeps for want of room is made, and so are the ones after it; the answer
    // then says they are not saved yet.
    std::optional<ServiceError> notSavedYet;
    for (const TimeRecord& record : records) {
        QFuture<std::optional<TimeRecord>> stop = m_services.tracking->stopTimer(record);
        std::optional<TimeRecord> ended;
        try {
            ended = co_await stop;
        } catch (const ServiceError& error) {
            if (error.kind() != ServiceError::Kind::notSavedYet) {
                if (!failure)
                    failure = error;
                refused.append({record, error.message()});
                continue;
            }
            notSavedYet = error;
            ended = record;
        }
        // One that another writer ended meanwhile keeps its end and is not counted.
        if (ended)
            stopped.append(*ended);
    }
    post([ids](NotificationCenter& notifications) { notifications.postTimersStopped(ids); });
    if (failure && records.size() > 1) {
        QHash<QUuid, Tag> tagsByID;
        try {
            QFuture<QList<Tag>> tagsRead = m_services.tracking->getAllTags();
            const QList<Tag> tags = co_await tagsRead;
            for (const Tag& tag : tags)
                tagsByID.insert(tag.id(), tag);
        } catch (const ServiceError&) {
            // Without the tags the timers are named by their comments.
        }
        TimerStopFailures named(tagsByID, QTimeZone::systemTimeZone());
        for (const auto& [record, reason] : refused)
            named.add(record, reason);
        const QString done =
            stopped.isEmpty() ? QString() : QStringLiteral("Stopped %1 timer(s). ").arg(stopped.size());
        failure = ServiceError(failure->kind(), done + named.message());
    }
    if (!failure)
        failure = notSavedYet;
    if (failure) {
        // The state has dropped every announced timer, and the ones that failed still run: without
        // a reload it would show them stopped until something else changed on disk.
        QCoro::Task<> published = publish();
        co_await published;
        throw *failure;
    }
    co_return stopped;
}

QCoro::Task<> WidgetIntentService::publish() {
    // Nothing reads the widget snapshot or shows a live activity here unless they were given a place
    // to go; without one the months of the summary period are not read at all, as the application
    // skips them too.
    const bool widgetsPublish = m_widgetDataService && m_widgetDataService->canPublish();
    const bool activityShown = m_liveActivities && m_liveActivities->hasController();
    if (!widgetsPublish && !activityShown) {
        postDataChangedSoon();
        co_return;
    }

    // All reads go to the graph's one executor and run there one after another.
    QFuture<QList<Tag>> tagsRead = m_services.tracking->getAllTags();
    QFuture<QList<TimeRecord>> runningRead = m_services.tracking->getRunningTimers();
    std::optional<QFuture<QList<TimeRecord>>> todayRead;
    std::optional<QFuture<QList<TimeRecord>>> periodRead;
    if (widgetsPublish) {
        todayRead = m_services.tracking->getTodayRecords();
        periodRead = WidgetDataService::periodRecords(*m_services.tracking, QDateTime::currentDateTimeUtc());
    }

    std::optional<ServiceError> failure;
    QList<TimeRecord> running;
    QList<Tag> tags;
    QList<TimeRecord> today;
    QList<TimeRecord> period;
    try {
        running = co_await runningRead;
        tags = co_await tagsRead;
        if (activityShown) {
            QFuture<void> synced = m_liveActivities->sync(running, tags);
            co_await synced;
        }
        if (widgetsPublish) {
            QFuture<QList<TimeRecord>>& todayFuture = *todayRead;
            today = co_await todayFuture;
            QFuture<QList<TimeRecord>>& periodFuture = *periodRead;
            period = co_await periodFuture;
        }
    } catch (const ServiceError& error) {
        failure = error;
    }
    if (failure) {
        // Reads still queued finish on their own: each holds the service it runs on.
        qCCritical(AppLogger::intents, "Widget publish failed: %s", qUtf8Printable(failure->message()));
    } else if (widgetsPublish) {
        const QList<QUuid> recentTagIds = m_recentTags.load();
        auto update = [widgetData = m_widgetDataService, running, today, period, tags,
                       recentTagIds](HybridStorageService&) {
            return widgetData->updateWidgetData(running, today, period, tags, recentTagIds);
        };
        QFuture<bool> updated = m_services.storage->run(std::move(update));
        co_await updated;
    }
    postDataChangedSoon();
}

void WidgetIntentService::postDataChangedSoon() {
    if (QThread::currentThread() == m_notifications->thread()) {
        m_notifications->postDataChanged();
        return;
    }
    QMetaObject::invokeMethod(
        m_notifications,
        [notifications = m_notifications] {
            QTimer::singleShot(dataChangedDelayMs, notifications,
                               [notifications] { notifications->postDataChanged(); });
        },
        Qt::QueuedConnection);
}

void WidgetIntentService::post(std::function<void(NotificationCenter&)> notice) {
    // Off the main thread (the socket's own), the notice goes to the state's thread and reaches it
    // once that is free: the command's reply need not wait for the window to catch up.
    if (QThread::currentThread() == m_notifications->thread()) {
        notice(*m_notifications);
        return;
    }
    QMetaObject::invokeMethod(
        m_notifications,
        [notifications = m_notifications, notice = std::move(notice)] { notice(*notifications); },
        Qt::QueuedConnection);
}

QCoro::Task<> WidgetIntentService::Host::startTimer(std::optional<QUuid> tagId) {
    WidgetIntentService service = live();
    QCoro::Task<TimeRecord> started = service.start(tagId);
    co_await started;
}

QCoro::Task<> WidgetIntentService::Host::stopTimer(QUuid timerId) {
    WidgetIntentService service = live();
    QCoro::Task<std::optional<TimeRecord>> stopped = service.stop(timerId);
    co_await stopped;
}

QCoro::Task<> WidgetIntentService::Host::stopAllTimers() {
    WidgetIntentService service = live();
    QCoro::Task<qsizetype> stopped = service.stopAll();
    co_await stopped;
}

} // namespace quorva
