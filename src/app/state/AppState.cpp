/*
 * Holds the application's observable state (tags, today's records, warnings, undo windows,
 * notices) and ties it to the storage services of the current data folder. Setters signal only
 * real changes, and the signals of the helper objects are passed on as the state's own. The
 * constructor builds the services before the change monitor, which polls their storage and may be
 * helped by a folder watch. A folder switch replaces the services, empties the state, rebuilds the
 * monitor and loads again, in that order. Waits on storage are coroutines, which the destructor
 * ends before the members go.
 */
#include "app/state/AppState.h"

#include "app/state/TagRemovalMessage.h"
#include "shared/models/TagColorGenerator.h"
#include "shared/tracking/SystemClock.h"
#include "shared/widgets/WidgetDataConstants.h"

#include <QCollator>

#include <algorithm>

namespace quorva {

namespace {

// A clock that was passed in is kept. This runs in the initializer list because the notice board
// is built from the same clock.
AppStateEnvironment withClock(AppStateEnvironment environment) {
    if (!environment.clock)
        environment.clock = std::make_shared<SystemClock>();
    return environment;
}

} // namespace

// The identifier is given as the organization, with no application name, so whoever opens user
// settings under the same identifier shares these values.
std::shared_ptr<QSettings> AppStateEnvironment::openAppGroupSettings() {
    return std::make_shared<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       WidgetDataConstants::appGroupIdentifier);
}

AppState::AppState(StorageLocationManagerProtocol& storageLocationManager, AppStateEnvironment environment,
                   QObject* parent)
    : QObject(parent), m_storageLocationManager(storageLocationManager),
      m_environment(withClock(std::move(environment))), m_notices(m_environment.clock) {
    if (!m_environment.makeServices) {
        // The clock and zone are captured by value, so the factory does not depend on this object.
        // It is called again at every folder switch.
        m_environment.makeServices = [clock = m_environment.clock,
                                      zone = m_environment.timeZone](const QString& folder) {
            return ServiceGraph::forFolder(folder, {nullptr, [clock] { return clock->now(); }, zone});
        };
    }
    if (!m_environment.notifications)
        m_environment.notifications = &NotificationCenter::defaultCenter();
    if (!m_environment.appGroupSettings)
        m_environment.appGroupSettings = AppStateEnvironment::openAppGroupSettings();

    // Must come before configureChangeMonitor(), which takes the storage from these services.
    replaceServices(m_environment.makeServices(m_storageLocationManager.storageURL()));
    // Both widget services stay inert (no snapshot location, no live-activity controller): no widget
    // host reads a snapshot on this platform.
    m_recentTagsStore = RecentTagsStore(m_environment.appGroupSettings);
    // Observers connect to this object alone; the helpers' signals are forwarded under its own
    // names.
    connect(&m_notices, &NoticeBoard::errorMessageChanged, this, &AppState::errorMessageChanged);
    connect(&m_notices, &NoticeBoard::noticesChanged, this, &AppState::errorNoticesChanged);
    connect(&m_pendingDeletions, &PendingDeletions::changed, this, &AppState::pendingDeletionsChanged);
    connect(&m_runningTimers, &RunningTimers::changed, this, &AppState::runningTimersChanged);
    connect(&m_loads, &LoadGenerations::isLoadingChanged, this, &AppState::isLoadingChanged);
    // The first callback names the next moment something runs out, the second clears what has run
    // out by then.
    m_housekeeping = std::make_unique<Housekeeping>(
        m_environment.clock, longestHousekeepingWait, [this] { return nextHousekeepingDue(); },
        [this](const QDateTime& tick) {
            expirePendingDeletions(tick);
            expireErrorNotices(tick);
        });
    // Whatever opens or closes an undo window or a notice moves the next housekeeping moment.
    connect(this, &AppState::pendingDeletionsChanged, m_housekeeping.get(), &Housekeeping::reschedule);
    connect(this, &AppState::errorNoticesChanged, m_housekeeping.get(), &Housekeeping::reschedule);
    m_recentTagIds = m_recentTagsStore.load();
    configureChangeMonitor();

    NotificationCenter* center = m_environment.notifications;
    // A data change posted by an intent starts a reload after the poster has gone on.
    m_dataChangedObserver = connect(
        center, &NotificationCenter::dataChanged, this, [this] { loadData(HistoryRead::recent); },
        Qt::QueuedConnection);
    // The stop notifications are handled inside the posting call: the timers must be hidden before
    // the intent writes its stop.
    m_stopObservers.append(connect(
        center, &NotificationCenter::timersStopping, this,
        [this](const QList<QUuid>& ids) { m_runningTimers.stoppingElsewhere(ids); }, Qt::DirectConnection));
    m_stopObservers.append(connect(
        center, &NotificationCenter::timersStopped, this,
        [this](const QList<QUuid>& ids) { m_runningTimers.stoppedElsewhere(ids, m_loads.current()); },
        Qt::DirectConnection));
}

AppState::~AppState() {
    // Loads and commands still waiting on storage end here, while what they use is still alive; they
    // would otherwise wait for ever, holding their frames.
    abandonPendingAwaits(this);
    // Its callbacks use this object's members, so it goes before them.
    m_housekeeping.reset();
    // The notification center can outlive this object. QObject's own destructor would cut these
    // connections only after the members their handlers use are gone.
    disconnect(m_dataChangedObserver);
    for (const QMetaObject::Connection& observer : m_stopObservers)
        disconnect(observer);
    // A check still running holds the monitor; it must not go on polling for a state that is gone.
    if (m_changeMonitor)
        m_changeMonitor->setCadence(ExternalChangeMonitor::Cadence::paused);
}

QDateTime AppState::now() const {
    return m_environment.clock->now();
}

QLocale AppState::locale() const {
    return m_environment.locale.value_or(QLocale::system());
}

// --- Observed fields ----------------------------------------------------------------------------

void AppState::setTags(const QList<Tag>& tags) {
    // An equal list ends here, with no signal and no new map; the setters below follow the same
    // rule.
    if (m_tags == tags)
        return;
    m_tags = tags;
    // Those who hear of the new list look its tags up by identifier at once: the map follows first.
    rebuildTagsByID();
    emit tagsChanged();
}

void AppState::setTodayRecords(const QList<TimeRecord>& records) {
    if (m_todayRecords == records)
        return;
    m_todayRecords = records;
    emit todayRecordsChanged();
}

void AppState::setStorageWarnings(const QList<UnreadableStorageFile>& warnings) {
    if (m_storageWarnings == warnings)
        return;
    m_storageWarnings = warnings;
    emit storageWarningsChanged();
}

void AppState::setTagsUnavailable(bool unavailable) {
    if (m_tagsUnavailable == unavailable)
        return;
    m_tagsUnavailable = unavailable;
    emit tagsUnavailableChanged();
}

void AppState::setTagLastUsedAt(const QHash<QUuid, QDateTime>& lastUsed) {
    if (m_tagLastUsedAt == lastUsed)
        return;
    m_tagLastUsedAt = lastUsed;
    emit tagLastUsedAtChanged();
}

void AppState::raiseHistoryRevision() {
    // Unlike the setters, every call notifies, since the number always differs from the last.
    ++m_historyRevision;
    emit historyRevisionChanged();
}

// --- Derived tag lists --------------------------------------------------------------------------

QList<Tag> AppState::activeTags() const {
    QList<Tag> active;
    for (const Tag& tag : m_tags) {
        if (!tag.isArchived())
            active.append(tag);
    }
    return active;
}

QList<Tag> AppState::activeTagsByLastUsage() const {
    QList<Tag> sorted = activeTags();
    QCollator collator(locale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Used tags come first, the latest use leading; unused ones follow by name, ignoring case.
    // With A used on Monday, B on Tuesday, and "zoo" and "Art" unused, the order is B, A, Art,
    // zoo. Ties keep their order in the tag list, as the sort is stable.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Tag& a, const Tag& b) {
        const auto usedA = m_tagLastUsedAt.constFind(a.id());
        const auto usedB = m_tagLastUsedAt.constFind(b.id());
        const bool hasA = usedA != m_tagLastUsedAt.constEnd();
        const bool hasB = usedB != m_tagLastUsedAt.constEnd();
        if (hasA && hasB)
            return *usedA > *usedB;
        if (hasA != hasB)
            return hasA;
        return collator.compare(a.name(), b.name()) < 0;
    });
    return sorted;
}

std::optional<QString> AppState::tagRemovalBlockedMessage(const QStringList& hiddenMonths) const {
    return TagRemovalMessage::forHiddenMonths(hiddenMonths, locale());
}

std::optional<QString> AppState::tagRemovalBlockedMessage() const {
    return tagRemovalBlockedMessage(UnreadableStorageFile::monthsWithHiddenRecords(m_storageWarnings));
}

void AppState::rebuildTagsByID() {
    QHash<QUuid, Tag> byId;
    for (const Tag& tag : m_tags) {
        // If two tags share an identifier, the first in the list wins.
        if (!byId.contains(tag.id()))
            byId.insert(tag.id(), tag);
    }
    // Reordering the tags leaves the map equal, so only tagsChanged is emitted then.
    if (byId == m_tagsByID)
        return;
    m_tagsByID = byId;
    emit tagsByIDChanged();
}

void AppState::recolorTags(const QList<Tag>& tags) {
    setTags(TagColorGenerator::colored(tags));
}

void AppState::noteTagUsage(const std::optional<QUuid>& tagId, const QDateTime& at) {
    if (!tagId)
        return;
    const auto known = m_tagLastUsedAt.constFind(*tagId);
    // The time only moves forward: with 10:00 known, a use at 09:00 or 10:00 is ignored and one at
    // 11:00 replaces it.
    if (known != m_tagLastUsedAt.constEnd() && *known >= at)
        return;
    m_tagLastUsedAt.insert(*tagId, at);
    emit tagLastUsedAtChanged();
}

void AppState::noteStoredRecords(const QList<TimeRecord>& records) {
    // Working on a copy lets a whole batch of records cause one signal at most, and none if
    // nothing changed.
    QHash<QUuid, QDateTime> lastUsed = m_tagLastUsedAt;
    for (const TimeRecord& record : records) {
        if (record.tagId())
            FileStorageServiceProtocol::noteTagUse(lastUsed, *record.tagId(), record.startTime());
    }
    setTagLastUsedAt(lastUsed);
}

// --- Folder switch ------------------------------------------------------------------------------

ServiceGraph AppState::sharedServices() const {
    // Returns a copy made under the lock, so a caller never sees a half-replaced graph and keeps
    // its services alive through a folder switch.
    const QMutexLocker lock(&m_servicesMutex);
    return m_services;
}

void AppState::replaceServices(ServiceGraph services) {
    const QMutexLocker lock(&m_servicesMutex);
    m_services = std::move(services);
}

void AppState::reinitializeStorage() {
    const QString folder = m_storageLocationManager.storageURL();
    // Held past the replacement below, because the images of the old folder's pending deletions
    // are purged through it at the end.
    const std::shared_ptr<TrackingActor> previousService = m_services.tracking;

    // The new services are in place before storageChanged, so a listener that asks for them gets
    // those of the new folder.
    replaceServices(m_environment.makeServices(folder));
    emit storageChanged();
    m_migrationChecked = false;
    m_dataFolderSeen = false;

    setTags({});
    setTagLastUsedAt({});
    m_tagLastUseFromWholeHistory = false;
    setTodayRecords({});
    setRunningTimers({});
    // Taken out before the new folder loads, yet kept in a local for the purge.
    const QList<PendingDeletion> previousDeletions = m_pendingDeletions.takeAll();
    setStorageWarnings({});
    setTagsUnavailable(false);

    m_notices.forgetLoadFailure();

    // Loads begun for the old folder are outdated before loadData() starts one for the new folder.
    m_loads.outdate();
    // The undo window ends with the folder: the kept images go from the old folder now.
    PendingDeletions::purgeImages(previousDeletions, previousService);
    configureChangeMonitor();
    loadData();
}

// --- Housekeeping -------------------------------------------------------------------------------

std::optional<QDateTime> AppState::nextHousekeepingDue() const {
    const std::optional<QDateTime> notice = m_notices.nextExpiry();
    const std::optional<QDateTime> undo = m_pendingDeletions.nextEnd();
    // The earlier moment counts: a notice ending at 12:00:05 and an undo window ending at 12:00:08
    // give 12:00:05. With only one open, that one is returned; with neither, nothing.
    if (notice && undo)
        return std::min(*notice, *undo);
    return notice ? notice : undo;
}

// Runs at construction and at each folder switch, so it first retires the previous monitor and
// watch.
void AppState::configureChangeMonitor() {
    std::shared_ptr<StorageActor> storage = m_services.storage;
    // The coroutines below may resume after this object is gone; the guarded pointer then reads as
    // null.
    QPointer<AppState> self(this);
    if (m_changeMonitor)
        m_changeMonitor->setCadence(ExternalChangeMonitor::Cadence::paused);
    m_folderWatch.reset();
    if (m_environment.watchFolder)
        m_folderWatch = std::make_unique<DataFolderWatch>(storage->storagePath());
    // Null when watching is not asked for, and again once a folder switch has destroyed this
    // watch.
    QPointer<DataFolderWatch> watch = m_folderWatch.get();
    // The probe asks the facade this monitor was made for, even after a folder switch; a folder that
    // could not be watched (or went and came back) is tried again at every poll.
    auto probe = [self, storage, watch]() -> QCoro::Task<bool> {
        // Not from inside the poll's tick, whose timer a watch that starts replaces.
        if (watch && !watch->isWatching())
            QMetaObject::invokeMethod(watch, &DataFolderWatch::start, Qt::QueuedConnection);
        // The waits are bound to the application, not to this object, so a probe can finish after
        // the state is gone. That is why self is tested afterwards.
        const bool changed =
            co_await FutureAwaiter<bool>(QCoreApplication::instance(), storage->hasExternalChanges());
        const bool retrying =
            co_await FutureAwaiter<bool>(QCoreApplication::instance(), storage->hasChangesToWriteBack());
        // After a folder switch m_changeMonitor is already the new one; comparing the storage
        // keeps an old probe's answer from reaching it.
        if (self && self->m_changeMonitor && self->m_services.storage == storage)
            self->m_changeMonitor->setRetrying(retrying);
        co_return changed;
    };
    auto onChange = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->reloadFromExternalChanges();
    };
    m_changeMonitor = ExternalChangeMonitor::create(probe, onChange, m_environment.clock);
    if (m_folderWatch) {
        // A weak pointer, so the watch's connections do not keep a replaced monitor alive.
        std::weak_ptr<ExternalChangeMonitor> monitor = m_changeMonitor;
        connect(m_folderWatch.get(), &DataFolderWatch::changed, this, [monitor] {
            if (std::shared_ptr<ExternalChangeMonitor> held = monitor.lock())
                held->changeAnnounced();
        });
        connect(m_folderWatch.get(), &DataFolderWatch::watchingChanged, this, [monitor](bool watching) {
            if (std::shared_ptr<ExternalChangeMonitor> held = monitor.lock())
                held->setChangesAnnounced(watching);
        });
        // Started after both connections are made, so no announcement is missed. The result tells
        // the monitor whether changes will be announced or must be found by polling alone.
        m_changeMonitor->setChangesAnnounced(m_folderWatch->start());
    }
    m_changeMonitor->setCadence(ExternalChangeMonitor::Cadence::active);
}

// Returns a message only if the write failed. A write that is merely not saved yet is reported as
// an error notice here and then counts as success for the caller; exceptions other than
// ServiceError pass through.
QCoro::Task<std::optional<QString>> AppState::failureOf(QFuture<void> write) {
    std::optional<QString> notSavedYet;
    try {
        QCoro::Task<std::optional<QString>> written = notSavedYetOf(write);
        notSavedYet = co_await written;
    } catch (const ServiceError& error) {
        co_return error.message();
    }
    if (notSavedYet)
        reportError(*notSavedYet);
    co_return std::nullopt;
}

// There are three outcomes: nothing when the write is done, the message when it is not saved yet,
// and a rethrow for every other kind of ServiceError, which failureOf() turns into its result.
QCoro::Task<std::optional<QString>> AppState::notSavedYetOf(QFuture<void> write) {
    try {
        co_await await(write);
    } catch (const ServiceError& error) {
        if (error.kind() != ServiceError::Kind::notSavedYet)
            throw;
        co_return error.message();
    }
    co_return std::nullopt;
}

} // namespace quorva
