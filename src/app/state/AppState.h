#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QPointer>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "app/state/AppStateEnvironment.h"
#include "app/state/DataFolderWatch.h"
#include "app/state/ErrorNotice.h"
#include "app/state/ExternalChangeMonitor.h"
#include "app/state/FutureAwaiter.h"
#include "app/state/Housekeeping.h"
#include "app/state/LoadGenerations.h"
#include "app/state/NoticeBoard.h"
#include "app/state/PendingDeletions.h"
#include "app/state/RunningTimers.h"
#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/storage/UnreadableStorageFile.h"
#include "shared/tracking/RecentTagsStore.h"
#include "shared/tracking/StorageLocationManagerProtocol.h"
#include "shared/widgets/LiveActivityService.h"
#include "shared/widgets/WidgetDataService.h"

namespace quorva {

// The state every window shows and the commands that change it: tags, today's records, running
// timers, deletions that can still be undone, error notices and storage warnings. It lives on the
// main thread; storage work runs on the data folder's executor and is awaited. Because other work
// runs at every await (other commands, loads, notifications, a folder switch), loads carry
// generations, and every step after an await checks that its services are still the current ones.
//
// It is the face the views bind to, over parts that each keep one concern: RunningTimers,
// PendingDeletions, NoticeBoard, Housekeeping and LoadGenerations. The tags, today's records, the
// folder's services and the commands that span several parts stay here.
//
// Observed fields are properties with change signals; a write that changes nothing notifies nobody.
// The C++ commands are coroutines; AppStateCommands offers them to QML.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<quorva::Tag> tags READ tags NOTIFY tagsChanged)
    Q_PROPERTY(QList<quorva::TimeRecord> todayRecords READ todayRecords NOTIFY todayRecordsChanged)
    Q_PROPERTY(QList<quorva::TimeRecord> runningTimers READ runningTimers NOTIFY runningTimersChanged)
    Q_PROPERTY(
        QList<quorva::PendingDeletion> pendingDeletions READ pendingDeletions NOTIFY pendingDeletionsChanged)
    Q_PROPERTY(qint64 historyRevision READ historyRevision NOTIFY historyRevisionChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QList<quorva::ErrorNotice> errorNotices READ errorNotices NOTIFY errorNoticesChanged)
    Q_PROPERTY(QList<quorva::UnreadableStorageFile> storageWarnings READ storageWarnings NOTIFY
                   storageWarningsChanged)
    Q_PROPERTY(bool tagsUnavailable READ tagsUnavailable NOTIFY tagsUnavailableChanged)
    Q_PROPERTY(
        QString tagRemovalBlockedMessage READ tagRemovalBlockedMessageText NOTIFY storageWarningsChanged)

public:
    enum class ScenePhase { active, inactive, background, other };
    Q_ENUM(ScenePhase)

    // Housekeeping looks again at least this often, for a wall clock that was set.
    static constexpr std::chrono::milliseconds longestHousekeepingWait{PendingDeletion::undoWindowSeconds *
                                                                       1000};

    explicit AppState(StorageLocationManagerProtocol& storageLocationManager,
                      AppStateEnvironment environment = {}, QObject* parent = nullptr);
    ~AppState() override;

    // --- Observed state -------------------------------------------------------------------------
    const std::shared_ptr<StorageActor>& storage() const { return m_services.storage; }
    const std::shared_ptr<TrackingActor>& trackingService() const { return m_services.tracking; }
    // The services of the data folder shown, from any thread: the commands that come from outside the
    // windows act through them too, so the folder has one store in this process.
    ServiceGraph sharedServices() const;
    // Whether what `service` returns still belongs to the folder the windows show. A command that
    // began before the data folder was switched ends in the old folder; what it returns is dropped,
    // lest the new folder show it and its next edit write it there.
    bool isCurrent(const std::shared_ptr<TrackingActor>& service) const {
        return service == m_services.tracking;
    }
    StorageLocationManagerProtocol& storageLocationManager() const { return m_storageLocationManager; }

    const QList<Tag>& tags() const { return m_tags; }
    void setTags(const QList<Tag>& tags);
    const QHash<QUuid, Tag>& tagsByID() const { return m_tagsByID; }
    const QHash<QUuid, QDateTime>& tagLastUsedAt() const { return m_tagLastUsedAt; }
    const QList<TimeRecord>& todayRecords() const { return m_todayRecords; }
    void setTodayRecords(const QList<TimeRecord>& records);
    // In one order everywhere, oldest start first: a timer started here is appended, and a load
    // sorts them so.
    const QList<TimeRecord>& runningTimers() const { return m_runningTimers.list(); }
    void setRunningTimers(const QList<TimeRecord>& records) { m_runningTimers.set(records); }
    const QList<PendingDeletion>& pendingDeletions() const { return m_pendingDeletions.list(); }
    void setPendingDeletions(const QList<PendingDeletion>& deletions) { m_pendingDeletions.set(deletions); }
    qint64 historyRevision() const { return m_historyRevision; }
    bool isLoading() const { return m_loads.isLoading(); }
    const std::optional<QString>& errorMessage() const { return m_notices.errorMessage(); }
    void setErrorMessage(const std::optional<QString>& message) { m_notices.setErrorMessage(message); }
    QString errorMessageText() const { return errorMessage().value_or(QString()); }
    const QList<ErrorNotice>& errorNotices() const { return m_notices.notices(); }
    // The state's clock and the language its texts are in: the views' "today" and dates follow them.
    QDateTime now() const;
    QLocale locale() const;
    const QList<UnreadableStorageFile>& storageWarnings() const { return m_storageWarnings; }
    bool tagsUnavailable() const { return m_tagsUnavailable; }
    const QList<QUuid>& recentTagIds() const { return m_recentTagIds; }

    QList<Tag> activeTags() const;
    // Active tags, most recently used first, never-used ones by name.
    QList<Tag> activeTagsByLastUsage() const;
    // From the last load's warnings; reads nothing from disk.
    std::optional<QString> tagRemovalBlockedMessage() const;
    QString tagRemovalBlockedMessageText() const { return tagRemovalBlockedMessage().value_or(QString()); }
    std::optional<QString> tagRemovalBlockedMessage(const QStringList& hiddenMonths) const;

    // --- Housekeeping and notices ---------------------------------------------------------------
    // Rebuilds storage, tracking service and change monitor for the folder the location manager now
    // names, forgets everything read from the old one and starts loading the new one.
    void reinitializeStorage();
    void reportError(const QString& message) { m_notices.report(message); }
    void dismissError(const ErrorNotice& notice) { m_notices.dismiss(notice); }
    void expireErrorNotices(const QDateTime& now) { m_notices.expire(now); }
    // The started purge of the expired deletions' images, if any had images.
    std::optional<QFuture<void>> expirePendingDeletions(const QDateTime& now) {
        return m_pendingDeletions.expire(now, m_services.tracking);
    }

    // --- Loading and external changes -----------------------------------------------------------
    // After a load has shown what it read, the whole history is read again for when each tag was
    // last used (`HistoryRead::whole`). A start or stop made by a shortcut or widget action in this
    // process (`HistoryRead::recent`) can only add a start of now, which the load has just read
    // with the running timers and today's records: once the whole history has been read for the
    // folder, those records alone bring the last uses up to date.
    enum class HistoryRead { whole, recent };
    QCoro::Task<> loadData(HistoryRead history = HistoryRead::whole);
    // Records just stored here, many at once (an import): their tags' last uses are taken from
    // them, so the reload after them need not read the whole history again.
    void noteStoredRecords(const QList<TimeRecord>& records);
    // The reads the first screen does not need (the whole history, the history section's rows) wait
    // for the frame that shows the first load (see LoadGenerations).
    using ViewsDrawn = LoadGenerations::ViewsDrawn;
    void setViewsDrawn(ViewsDrawn drawn) { m_loads.setViewsDrawn(std::move(drawn)); }
    QFuture<void> firstLoadDrawn() { return m_loads.firstLoadDrawn(); }
    QCoro::Task<> resolveConflictsIfNeeded();
    QCoro::Task<> reloadFromExternalChanges();
    void updateChangeMonitorCadence(ScenePhase phase);
    ExternalChangeMonitor* changeMonitor() const { return m_changeMonitor.get(); }
    // Before the program ends: runs after the storage work queued so far, and writes every document
    // held whose file lacks any of its changes, found by the file's content rather than its stamp
    // alone (nothing, and no lock taken, when none does). Ends when that has run.
    QFuture<void> finishStorageWork();

    // --- Timer commands -------------------------------------------------------------------------
    // Failures become a notice.
    QCoro::Task<> startTimer(std::optional<QUuid> tagId, std::optional<QString> comment);
    // Finds or creates the tag; errors are thrown to the caller, nothing is reported but a tag or a
    // timer kept for want of room, which is made and shown all the same.
    QCoro::Task<> startTimerWithTagName(QString tagName, std::optional<QString> comment);
    // Nothing on success, else the error text.
    QCoro::Task<std::optional<QString>> stopTimer(TimeRecord record);
    QCoro::Task<> stopAllTimers();
    // Edits typed but not yet written are written before a timer stops, however it stops (see
    // RunningTimers).
    using PendingEditsWriter = RunningTimers::PendingEditsWriter;
    void addPendingEditsWriter(QObject* owner, PendingEditsWriter writer) {
        m_runningTimers.addPendingEditsWriter(owner, std::move(writer));
    }
    QCoro::Task<> writePendingEdits() { return m_runningTimers.writePendingEdits(); }
    QCoro::Task<std::optional<QUuid>> tagId(QString name);
    std::optional<QUuid> findTagId(const QString& name) const;
    QCoro::Task<> syncWidgetData();

    // --- Tag commands ---------------------------------------------------------------------------
    // A change of the tags that the store keeps for want of room is made all the same: shown made,
    // its notice reported, and answered as made.
    QCoro::Task<std::optional<Tag>> createTag(QString name);
    QCoro::Task<Tag> createTagThrowing(QString name);
    // The tag of each name, stored or created in one write (TimeTrackingService::getOrCreateTags), as
    // the tags list shows them.
    QCoro::Task<QList<Tag>> getOrCreateTagsThrowing(QStringList names);
    QCoro::Task<std::optional<QString>> deleteTag(Tag tag);
    QCoro::Task<> archiveTag(Tag tag);
    QCoro::Task<> unarchiveTag(Tag tag);
    QCoro::Task<> toggleArchiveTag(Tag tag);
    QCoro::Task<std::optional<QString>> renameTag(Tag tag, QString newName);

    // --- Records --------------------------------------------------------------------------------
    // Whether the running timer was written; refused while it is being stopped or deleted here or
    // by a shortcut.
    QCoro::Task<bool> autoSaveRunningTimer(TimeRecord record);
    // Throws what failed; a change kept for want of room is shown made before its notSavedYet is.
    QCoro::Task<> updateRecordThrowing(TimeRecord record);
    void updateRecordInState(const TimeRecord& record);
    QCoro::Task<std::optional<QString>> softDeleteRecord(TimeRecord record);
    QCoro::Task<> undoDelete(PendingDeletion deletion);
    std::optional<QFuture<void>> confirmDelete(const PendingDeletion& deletion) {
        return m_pendingDeletions.confirm(deletion.id, m_services.tracking);
    }

signals:
    void storageChanged();
    void tagsChanged();
    void tagsByIDChanged();
    void tagLastUsedAtChanged();
    void todayRecordsChanged();
    void runningTimersChanged();
    void pendingDeletionsChanged();
    void historyRevisionChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void errorNoticesChanged();
    void storageWarningsChanged();
    void tagsUnavailableChanged();

private:
    // When the first open undo window or transient notice ends.
    std::optional<QDateTime> nextHousekeepingDue() const;
    void configureChangeMonitor();
    void replaceServices(ServiceGraph services);
    void markLocalChange() { m_loads.noteLocalChange(); }
    void setStorageWarnings(const QList<UnreadableStorageFile>& warnings);
    void setTagsUnavailable(bool unavailable);
    void setTagLastUsedAt(const QHash<QUuid, QDateTime>& lastUsed);
    void raiseHistoryRevision();
    // Today's records hold the records that start today in the state's zone, newest first: the
    // record joins them, takes its old place's new position or leaves them. Whether they changed.
    bool placeInToday(const TimeRecord& record);

    void reportError(const ServiceError& error) { reportError(error.message()); }
    void rebuildTagsByID();
    void recolorTags(const QList<Tag>& tags);
    void noteTagUsage(const std::optional<QUuid>& tagId, const QDateTime& at);

    QCoro::Task<> startTimerThrowing(std::optional<QUuid> tagId, std::optional<QString> comment);
    QCoro::Task<std::optional<QString>> stopTimer(TimeRecord record, bool syncWidgets);
    QCoro::Task<> setTagArchived(Tag tag, bool archived);
    QCoro::Task<std::optional<QString>> tagRemovalBlockedAfterFreshLoad();
    QCoro::Task<std::optional<QString>> mergeTag(Tag source, Tag target);
    QCoro::Task<> performSoftDelete(TimeRecord record, std::shared_ptr<TrackingActor> service,
                                    std::shared_ptr<QPromise<std::optional<QString>>> result);

    // The steps of loadData, in order. What the window shows first, as read: the tags, or why they
    // could not be read.
    struct FirstScreenRead {
        std::optional<QList<Tag>> tags;
        std::optional<ServiceError> tagsError;
        QList<TimeRecord> today;
        QList<TimeRecord> running;
    };
    bool isCurrentFacade(const ServiceGraph& services) const {
        return m_services.storage == services.storage;
    }
    // Whether the data folder a load found before is gone now.
    bool dataFolderGone(const QString& folder);
    QCoro::Task<> checkMigration(ServiceGraph services);
    QCoro::Task<FirstScreenRead> readFirstScreen(ServiceGraph services);
    // Shows what was read; whether it is the folder's first load shown.
    QCoro::Task<bool> publishFirstScreen(FirstScreenRead read, qint64 generation, QString folder,
                                         bool folderGone);
    // The tags' last use after a start or stop made here: the records shown added to what is known.
    void noteTagUseOf(const QList<TimeRecord>& shown);
    // The tags' last use from the whole history, once the views have drawn the load.
    QCoro::Task<> readTagLastUse(ServiceGraph services, qint64 generation, bool firstPublished);
    QCoro::Task<> refreshStorageWarnings(ServiceGraph services, qint64 generation);

    template <typename T> auto await(QFuture<T> future);
    // Waits for a storage write; nothing when it succeeded or the store keeps it for want of room
    // (its notice reported then), else the text of its ServiceError.
    QCoro::Task<std::optional<QString>> failureOf(QFuture<void> write);
    // Waits for a storage write; the notice when the store keeps it for want of room, nothing when
    // it succeeded. Other failures are thrown.
    QCoro::Task<std::optional<QString>> notSavedYetOf(QFuture<void> write);
    // The tags a change settled, as the tags list shows them, joined to it where it lacks them. A
    // change kept for want of room is shown all the same and its notice reported.
    QCoro::Task<QList<Tag>> showSettledTags(std::shared_ptr<TrackingActor> service,
                                            QFuture<TimeTrackingService::SettledTags> change);

    StorageLocationManagerProtocol& m_storageLocationManager;
    AppStateEnvironment m_environment;
    ServiceGraph m_services;
    // Held while m_services changes, and by readers on other threads (sharedServices).
    mutable QMutex m_servicesMutex;
    WidgetDataService m_widgetDataService;
    LiveActivityService m_liveActivityService;
    bool m_migrationChecked = false;
    // A load has found the data folder in place; its absence later means it was moved away.
    bool m_dataFolderSeen = false;
    QList<Tag> m_tags;
    QHash<QUuid, Tag> m_tagsByID;
    QHash<QUuid, QDateTime> m_tagLastUsedAt;
    // Whether m_tagLastUsedAt has been taken from the whole history of the current folder.
    bool m_tagLastUseFromWholeHistory = false;
    QList<QUuid> m_recentTagIds;
    RecentTagsStore m_recentTagsStore;
    QList<TimeRecord> m_todayRecords;
    RunningTimers m_runningTimers;
    PendingDeletions m_pendingDeletions;
    qint64 m_historyRevision = 0;
    LoadGenerations m_loads;
    NoticeBoard m_notices;
    QList<UnreadableStorageFile> m_storageWarnings;
    bool m_tagsUnavailable = false;
    std::unique_ptr<Housekeeping> m_housekeeping;
    QMetaObject::Connection m_dataChangedObserver;
    QList<QMetaObject::Connection> m_stopObservers;
    std::shared_ptr<ExternalChangeMonitor> m_changeMonitor;
    std::unique_ptr<DataFolderWatch> m_folderWatch;
};

template <typename T> auto AppState::await(QFuture<T> future) {
    return FutureAwaiter<T>(this, std::move(future));
}

} // namespace quorva
