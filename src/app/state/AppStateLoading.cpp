// Loading the data folder into the state, and the reactions to changes made outside the process.

#include "app/state/AppState.h"

#include "app/state/TagRemovalMessage.h"

#include "shared/models/TagColorGenerator.h"
#include "shared/storage/ConflictResolutionService.h"
#include "shared/utilities/FreedMemory.h"
#include "shared/utilities/Logger.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quorva {

namespace {

QString missingDataFolderMessage(const QString& folder) {
    return QStringLiteral(
               "The data folder %1 cannot be found. If it was moved or renamed, choose its new place in "
               "Settings. Nothing can be saved until it is back.")
        .arg(QDir::toNativeSeparators(folder));
}

// A data file deleted under the running app was written again from what the app held.
const QString keptChangesSavedMessage =
    QStringLiteral("Changes kept from the last run were saved in the data folder.");

QString rewrittenFileMessage(const RewrittenStorageFile& file, const QLocale& locale) {
    if (!file.month)
        return QStringLiteral("The tags file was deleted while Quorva was open. Quorva saved the tags "
                              "again; to remove a tag, delete it in Settings.");
    return QStringLiteral("The file for %1 was deleted while Quorva was open. Quorva saved its entries "
                          "again; to remove entries, delete them in Quorva.")
        .arg(TagRemovalMessage::monthName(*file.month, locale));
}

} // namespace

QCoro::Task<> AppState::loadData(HistoryRead history) {
    const ServiceGraph services = m_services;
    const qint64 generation = m_loads.begin();
    const QString folder = services.storage->storagePath();
    const bool folderGone = dataFolderGone(folder);

    std::optional<QString> failure;
    bool repeat = false;
    bool published = false;
    bool firstPublished = false;
    // What the load showed: the records a change made by an intent can have started.
    QList<TimeRecord> shown;
    try {
        if (!m_migrationChecked && !folderGone)
            co_await checkMigration(services);
        // Without its folder the window shows nothing but where the data went; the store keeps what
        // it holds for when the folder is back.
        FirstScreenRead read;
        if (folderGone)
            read.tags.emplace();
        else
            read = co_await readFirstScreen(services);
        if (!isCurrentFacade(services) || !m_loads.mayShow(generation)) {
            // Dropped: another folder, or newer data are shown already.
        } else if (m_loads.changedLocallySince(generation)) {
            // A command edited the lists after this load began; its results would undo that edit.
            repeat = true;
        } else {
            shown = read.today + read.running;
            firstPublished = co_await publishFirstScreen(std::move(read), generation, folder, folderGone);
            published = true;
        }
    } catch (const ServiceError& error) {
        failure = error.message();
    }

    if (failure && isCurrentFacade(services) && m_loads.mayShow(generation))
        m_notices.reportLoadFailure(*failure);

    if (repeat) {
        co_await loadData(history);
        m_loads.end();
        co_return;
    }

    if (published && history == HistoryRead::recent && m_tagLastUseFromWholeHistory)
        noteTagUseOf(shown);
    else if (published)
        co_await readTagLastUse(services, generation, firstPublished);

    // Only the newest load refreshes the warnings, whatever its outcome.
    if (isCurrentFacade(services) && m_loads.isNewest(generation))
        co_await refreshStorageWarnings(services, generation);
    m_loads.end();
}

// A folder that was there and is gone shows as empty; the window says where the data went instead
// of simply showing nothing.
bool AppState::dataFolderGone(const QString& folder) {
    const bool folderPresent = QFileInfo(folder).isDir();
    m_dataFolderSeen = m_dataFolderSeen || folderPresent;
    return !folderPresent && m_dataFolderSeen;
}

QCoro::Task<> AppState::checkMigration(ServiceGraph services) {
    HybridStorageService::ProgressHandler progress = [](const QString& text) {
        qCInfo(AppLogger::storage, "Migration: %s", qUtf8Printable(text));
    };
    QFuture<void> migrated = services.storage->checkAndMigrate(std::move(progress));
    co_await await(migrated);
    if (isCurrentFacade(services))
        m_migrationChecked = true;
}

// What the window shows first: the tags, today's records and the running timers, which read today's
// month and the months that hold running timers (known from the month summaries) only. The rest of
// the history is read after it is on screen.
QCoro::Task<AppState::FirstScreenRead> AppState::readFirstScreen(ServiceGraph services) {
    QFuture<QList<Tag>> tagsRead = services.tracking->getAllTags();
    QFuture<QList<TimeRecord>> todayRead = services.tracking->getTodayRecords();
    QFuture<QList<TimeRecord>> runningRead = services.tracking->getRunningTimers();

    FirstScreenRead read;
    try {
        read.tags = co_await await(tagsRead);
    } catch (const ServiceError& error) {
        read.tagsError = error;
    }
    std::optional<ServiceError> todayError;
    try {
        read.today = co_await await(todayRead);
    } catch (const ServiceError& error) {
        todayError = error;
    }
    if (todayError) {
        // A queued read cannot be called back; it is waited for and its result dropped.
        try {
            co_await await(runningRead);
        } catch (const ServiceError&) {
        }
        throw *todayError;
    }
    read.running = co_await await(runningRead);
    co_return read;
}

QCoro::Task<bool> AppState::publishFirstScreen(FirstScreenRead read, qint64 generation, QString folder,
                                               bool folderGone) {
    if (read.tags) {
        setTags(TagColorGenerator::colored(*read.tags));
        setTagsUnavailable(false);
    } else if (read.tagsError->kind() == ServiceError::Kind::tagsFileUnreadable) {
        setTagsUnavailable(true);
    } else {
        throw *read.tagsError;
    }
    const bool firstPublished = m_loads.show(generation);
    m_runningTimers.forgetStopsBefore(generation);
    setTodayRecords(read.today);
    m_runningTimers.showLoaded(std::move(read.running));
    raiseHistoryRevision();
    if (folderGone)
        m_notices.reportLoadFailure(missingDataFolderMessage(folder));
    else
        m_notices.clearLoadFailure();
    co_await syncWidgetData();
    co_return firstPublished;
}

// A start or stop made here can only add a start of now to what the whole history said.
void AppState::noteTagUseOf(const QList<TimeRecord>& shown) {
    QHash<QUuid, QDateTime> lastUsed = m_tagLastUsedAt;
    for (const TimeRecord& record : shown) {
        if (record.tagId())
            FileStorageServiceProtocol::noteTagUse(lastUsed, *record.tagId(), record.startTime());
    }
    setTagLastUsedAt(lastUsed);
}

// Once the windows have drawn what the load published (the folder's first load: the window's first
// screen), or once the events already waiting have been handled, the whole history tells when each
// tag was last used (the order of the tag suggestions).
QCoro::Task<> AppState::readTagLastUse(ServiceGraph services, qint64 generation, bool firstPublished) {
    const bool awaitViews = firstPublished && m_loads.viewsDrawFirstLoad();
    QFuture<void> drawn = awaitViews ? m_loads.firstLoadDrawn() : LoadGenerations::afterWaitingEvents(this);
    try {
        co_await await(drawn);
        if (awaitViews) {
            // The reads the same frame let go (the history section's) come first.
            QFuture<void> queued = LoadGenerations::afterWaitingEvents(this);
            co_await await(queued);
        }
    } catch (const ServiceError&) {
        // The views went first: nothing waits for them any more.
    }
    std::optional<QHash<QUuid, QDateTime>> read;
    try {
        read = co_await await(services.storage->tagLastUse());
    } catch (const ServiceError& error) {
        // The months that cannot be read are the storage warnings; the tags keep their order.
        qCWarning(AppLogger::storage, "Reading the history for the tags' last use failed: %s",
                  qUtf8Printable(error.message()));
    }
    if (read && isCurrentFacade(services) && m_loads.isShown(generation)) {
        QHash<QUuid, QDateTime> lastUsed = std::move(*read);
        // Uses that commands noted after this load began are newer than anything it read.
        if (m_loads.changedLocallySince(generation)) {
            for (auto noted = m_tagLastUsedAt.cbegin(); noted != m_tagLastUsedAt.cend(); ++noted)
                FileStorageServiceProtocol::noteTagUse(lastUsed, noted.key(), noted.value());
        }
        setTagLastUsedAt(lastUsed);
        m_tagLastUseFromWholeHistory = true;
    }
    read.reset();
    // The whole history was read only for these dates. Its months are being let go in the
    // background; the memory is handed back there after them.
    returnFreedMemoryInBackground();
}

QCoro::Task<> AppState::refreshStorageWarnings(ServiceGraph services, qint64 generation) {
    try {
        const QList<UnreadableStorageFile> warnings = co_await await(services.storage->unreadableFiles());
        if (isCurrentFacade(services) && m_loads.isNewest(generation))
            setStorageWarnings(warnings);
    } catch (const ServiceError&) {
    }
    QList<RewrittenStorageFile> rewritten;
    try {
        // Named, not a temporary of the await expression: the compiler destroys such temporaries twice.
        auto take = [](HybridStorageService& storage) { return storage.takeRewrittenFiles(); };
        QFuture<QList<RewrittenStorageFile>> taken = services.storage->run(std::move(take));
        rewritten = co_await await(taken);
    } catch (const ServiceError&) {
    }
    bool keptSaved = false;
    try {
        auto take = [](HybridStorageService& storage) { return storage.takeKeptChangesSaved(); };
        QFuture<bool> taken = services.storage->run(std::move(take));
        keptSaved = co_await await(taken);
    } catch (const ServiceError&) {
    }
    if (isCurrentFacade(services)) {
        for (const RewrittenStorageFile& file : std::as_const(rewritten))
            m_notices.report(rewrittenFileMessage(file, locale()));
        if (keptSaved)
            m_notices.inform(keptChangesSavedMessage);
    }
}

QFuture<void> AppState::finishStorageWork() {
    return m_services.storage->run([](HybridStorageService& storage) { storage.writeBackBeforeEnding(); });
}

QCoro::Task<> AppState::resolveConflictsIfNeeded() {
    const std::shared_ptr<StorageActor> storage = m_services.storage;
    const QString folder = storage->storagePath();
    ConflictResolutionService::ResolutionResult result;
    // Named, not a temporary of the await expression: the compiler destroys such temporaries twice.
    auto repair = [folder](HybridStorageService& facade) {
        ConflictResolutionService service(folder);
        service.setHoldMerged([&facade](const QString& file, const automerge::Document& merged) {
            facade.holdFile(file, merged);
        });
        ConflictResolutionService::ResolutionResult done = service.resolveConflicts();
        // A copy that cannot be merged is no news to the next change checks; a new copy is. The
        // unrecognised and the unreadable ones are storage warnings from now on.
        facade.noteConflictCopiesLeft(done.copiesLeft, done.unrecognisedCopies + done.unreadableCopies,
                                      done.filesNotRead);
        return done;
    };
    QFuture<ConflictResolutionService::ResolutionResult> repaired = storage->run(std::move(repair));
    try {
        result = co_await await(repaired);
    } catch (const ServiceError& error) {
        qCCritical(AppLogger::storage, "Conflict resolution failed: %s", qUtf8Printable(error.message()));
        co_return;
    }
    if (result.conflictsResolved > 0) {
        qCInfo(AppLogger::storage, "Resolved %ld sync conflicts", long(result.conflictsResolved));
        m_loads.outdate();
        try {
            co_await await(m_services.storage->mergeExternalChanges());
        } catch (const ServiceError&) {
        }
    }
    if (!result.errors.isEmpty())
        qCCritical(AppLogger::storage, "Conflict resolution errors: %s",
                   qUtf8Printable(AppLogger::printed(result.errors)));
}

QCoro::Task<> AppState::reloadFromExternalChanges() {
    qCInfo(AppLogger::storage, "external change detected - reloading");
    m_loads.outdate();
    // Merged into what the store holds, not dropped for the files: an older copy put in place must
    // not take away what was written since.
    try {
        co_await await(m_services.storage->mergeExternalChanges());
    } catch (const ServiceError&) {
    }
    co_await resolveConflictsIfNeeded();
    co_await loadData();
}

void AppState::updateChangeMonitorCadence(ScenePhase phase) {
    if (!m_changeMonitor)
        return;
    if (phase == ScenePhase::active) {
        m_changeMonitor->setCadence(ExternalChangeMonitor::Cadence::active);
        m_changeMonitor->checkNow();
    } else {
        m_changeMonitor->setCadence(ExternalChangeMonitor::Cadence::inactive);
    }
}

} // namespace quorva
