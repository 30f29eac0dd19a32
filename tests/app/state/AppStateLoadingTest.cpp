#include "AppStateTestSupport.h"

#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/KeptChangesFolder.h"
#include "shared/storage/StorageFileLock.h"
#include "support/FolderOnDisk.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

using namespace quorva;
using namespace quorva::test;

namespace {

class Loading : public StateOnFolder {
protected:
    Tag work = Tag(QUuid::createUuid(), "Work", "#000000", utc(2025, 1, 1), false);
    TimeRecord yesterday{
        QUuid::createUuid(), utc(2025, 3, 6, 8), utc(2025, 3, 6, 9), work.id(), QString("review"), {}, {}};
    TimeRecord running{
        QUuid::createUuid(), utc(2025, 3, 7, 8), std::nullopt, work.id(), QString("coding"), {}, {}};

    void SetUp() override {
        StateOnFolder::SetUp();
        HybridStorageService seed(folder, QTimeZone::utc());
        seed.saveTags({work});
        seed.saveRecord(yesterday);
        seed.saveRecord(running);
        start();
    }

    QString monthPath() const { return DataFolderLayout(folder).recordDocumentPath(2025, 3); }

    // The records in the folder, as a program started now would read them.
    // Read with the engine alone: a store would take in what the state's store kept aside.
    QList<QUuid> onDisk() const {
        QList<QUuid> ids;
        for (const auto& [id, record] : test::FolderOnDisk::read(folder).records)
            ids.append(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static QList<QUuid> sortedIds(const QList<TimeRecord>& records) {
        QList<QUuid> result = idsOf(records);
        std::sort(result.begin(), result.end());
        return result;
    }

    // A copy of the data folder's month and tags files on another machine.
    QString otherMachine() {
        const QString other = root.filePath("OtherMachine");
        const DataFolderLayout there(other);
        QDir().mkpath(there.yearPath(2025));
        QFile::copy(monthPath(), there.recordDocumentPath(2025, 3));
        QFile::copy(DataFolderLayout(folder).tagsDocumentPath(), there.tagsDocumentPath());
        return other;
    }
};

// Puts `bytes` in place of the file at `path` as a sync tool or a restore does: written beside it,
// then moved over it.
void replaceFile(const QString& path, const QByteArray& bytes) {
    QFile beside(path + ".incoming");
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.write(bytes);
    beside.close();
    ASSERT_EQ(
        std::rename(QFile::encodeName(beside.fileName()).constData(), QFile::encodeName(path).constData()),
        0);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What stands at a path: its kind, and a regular file's bytes.
QString standing(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "nothing";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    return "a file of " + QString::fromLatin1(contents(path).toHex());
}

// One thing that befalls a data file while the window holds its document: `damage` puts it in the
// state the window sees (`older` is the file from before the window's latest changes), `seen` tells
// that the window has dealt with it, and `mend`, where the mishap ends, ends it.
// While the file cannot be read, the storage warnings say so; a file deleted is written back at once.
struct FileMishap {
    const char* what;
    std::function<void(const QString& path, const QByteArray& older)> damage;
    bool unreadable = true;
    std::function<void(const QString& path, const QByteArray& older)> mend;
};

bool seen(const FileMishap& mishap, const AppState& state, const QString& path) {
    if (mishap.unreadable)
        return !state.storageWarnings().isEmpty();
    return QFileInfo(path).isFile() && !state.errorNotices().isEmpty();
}

void removeFile(const QString& path) {
    ASSERT_TRUE(QFile::remove(path));
}

std::vector<FileMishap> fileMishaps() {
    const auto halfOf = [](const QByteArray& older) { return older.left(older.size() / 2); };
    const auto replaced = [](QByteArray bytes) {
        return [bytes](const QString& path, const QByteArray&) { replaceFile(path, bytes); };
    };
    // A writer in place keeps its file open between the halves: where the file went meanwhile (set
    // aside by the window), the second half follows it.
    const auto writer = std::make_shared<QFile>();
    return {
        {"written in two halves in place",
         [=](const QString& path, const QByteArray& older) {
             writer->setFileName(path);
             ASSERT_TRUE(writer->open(QIODevice::WriteOnly | QIODevice::Truncate));
             ASSERT_EQ(writer->write(halfOf(older)), halfOf(older).size());
             ASSERT_TRUE(writer->flush());
         },
         true,
         [=](const QString&, const QByteArray& older) {
             const QByteArray rest = older.mid(halfOf(older).size());
             ASSERT_EQ(writer->write(rest), rest.size());
             writer->close();
         }},
        {"deleted, and the copy put back a moment later",
         [](const QString& path, const QByteArray&) { removeFile(path); }, false,
         [](const QString& path, const QByteArray& older) { replaceFile(path, older); }},
        {"deleted", [](const QString& path, const QByteArray&) { removeFile(path); }, false, {}},
        {"garbage", replaced("not a document at all"), true, {}},
        {"cut short",
         [=](const QString& path, const QByteArray& older) { replaceFile(path, halfOf(older)); },
         true,
         {}},
        {"zero bytes", replaced({}), true, {}},
        {"a FIFO",
         [](const QString& path, const QByteArray&) {
             removeFile(path);
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         true,
         {}},
        {"a folder",
         [](const QString& path, const QByteArray&) {
             removeFile(path);
             ASSERT_TRUE(QDir().mkdir(path));
         },
         true,
         {}},
    };
}

} // namespace

TEST_F(Loading, AppliesTagsTodayAndRunningTimers) {
    EXPECT_TRUE(state->runningTimers().isEmpty());
    state->loadData();
    EXPECT_TRUE(state->isLoading());
    settle();
    EXPECT_FALSE(state->isLoading());
    ASSERT_EQ(state->tags().size(), 1);
    EXPECT_EQ(state->tagsByID().value(work.id(), work).name(), QString("Work"));
    EXPECT_EQ(idsOf(state->todayRecords()), QList<QUuid>{running.id()});
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{running.id()});
    EXPECT_EQ(state->tagLastUsedAt().value(work.id()), running.startTime());
    EXPECT_EQ(state->historyRevision(), 1);
}

// The window shows today and the running timers as soon as their months are read; every other
// month is read afterwards, only for when each tag was last used, and a failure there leaves the
// window as it is.
TEST_F(Loading, TodayAndTheRunningTimersComeBeforeTheWholeHistory) {
    std::optional<QList<QUuid>> shownWhenHistoryRead;
    facade().beforeWholeHistoryRead = [&] { shownWhenHistoryRead = idsOf(state->runningTimers()); };
    run(state->loadData());
    ASSERT_TRUE(shownWhenHistoryRead);
    EXPECT_EQ(*shownWhenHistoryRead, QList<QUuid>{running.id()});
    EXPECT_EQ(state->tagLastUsedAt().value(work.id()), running.startTime());

    facade().failWholeHistoryReads = QStringLiteral("Input/output error");
    sideService().stopTimer(running);
    run(state->loadData());
    EXPECT_TRUE(state->runningTimers().isEmpty());
    EXPECT_FALSE(state->errorMessage());
    EXPECT_FALSE(state->isLoading());
}

// A start or stop by a shortcut in this process asks for a reload: once the whole history has been
// read for the folder, the tags' last uses follow from the records the reload shows, and the whole
// history is not read again. Any other load still reads it.
TEST_F(Loading, AChangeByAnIntentUpdatesTheTagsLastUseWithoutReadingTheWholeHistoryAgain) {
    int wholeReads = 0;
    facade().beforeWholeHistoryRead = [&] { ++wholeReads; };
    notifications.postDataChanged();
    settle();
    EXPECT_EQ(wholeReads, 1) << "nothing read the whole history before";
    EXPECT_EQ(state->tagLastUsedAt().value(work.id()), running.startTime());

    TimeTrackingService shortcut = sideService();
    const Tag home = shortcut.createTag(QStringLiteral("Home"));
    const TimeRecord started = shortcut.startTimer(home.id(), std::nullopt);
    shortcut.stopTimer(running);
    notifications.postDataChanged();
    settle();
    EXPECT_EQ(wholeReads, 1);
    EXPECT_EQ(state->tagLastUsedAt().value(home.id()), started.startTime());
    EXPECT_EQ(state->tagLastUsedAt().value(work.id()), running.startTime());
    EXPECT_EQ(state->tagsByID().value(home.id(), work).name(), QString("Home"));
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{started.id()});

    run(state->loadData());
    EXPECT_EQ(wholeReads, 2);
    EXPECT_EQ(state->tagLastUsedAt().value(home.id()), started.startTime());
}

// Loads overlap freely; the one that began later wins even when the earlier one finishes last.
TEST_F(Loading, ALateOlderLoadChangesNothing) {
    run(state->loadData());
    state->loadData(); // older: its reads are queued first
    state->loadData(); // newer
    ASSERT_EQ(executor().pending(), 6);
    for (int i = 0; i < 3; ++i)
        executor().runAt(3);
    deliver();
    EXPECT_EQ(state->historyRevision(), 2);

    // The older load now reads a folder where the timer has been deleted meanwhile.
    sideService().deleteRecord(running);
    executor().runAll();
    deliver();
    settle();
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{running.id()});
    EXPECT_EQ(state->historyRevision(), 2);
    EXPECT_FALSE(state->isLoading());
}

// A timer started while a load was reading: the load's lists lack it, so the load runs again.
TEST_F(Loading, ALoadOverlappingALocalChangeRunsAgain) {
    run(state->loadData());
    state->loadData();
    state->startTimer(std::nullopt, QString("new"));
    executor().runAll();
    deliver();
    EXPECT_TRUE(state->isLoading());
    EXPECT_EQ(state->runningTimers().size(), 2);
    settle();
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(state->runningTimers().size(), 2);
    EXPECT_EQ(state->todayRecords().size(), 2);
    EXPECT_EQ(state->historyRevision(), 2);
}

TEST_F(Loading, AFailingLoadShowsOneStickyNoticeUntilDismissedOrSucceeded) {
    facade().failRecordReads = QString("The month cannot be read");
    run(state->loadData());
    run(state->loadData());
    ASSERT_EQ(state->errorNotices().size(), 1);
    EXPECT_TRUE(state->errorNotices()[0].isSticky());
    EXPECT_EQ(state->errorNotices()[0].message, QString("The month cannot be read"));
    EXPECT_EQ(state->errorMessage(), std::optional<QString>("The month cannot be read"));

    state->dismissError(state->errorNotices()[0]);
    run(state->loadData());
    EXPECT_TRUE(state->errorNotices().isEmpty());
    EXPECT_EQ(state->errorMessage(), std::optional<QString>("The month cannot be read"));

    facade().failRecordReads.reset();
    run(state->loadData());
    EXPECT_EQ(state->errorMessage(), std::nullopt);
    facade().failRecordReads = QString("The month cannot be read");
    run(state->loadData());
    EXPECT_EQ(state->errorNotices().size(), 1);
}

// The folder moved, renamed or unmounted under the running app: an empty window alone would hide
// that the records are elsewhere, and the next timer would start a new data folder at the old place.
TEST_F(Loading, ADataFolderThatDisappearsIsNamedUntilItComesBack) {
    run(state->loadData());
    ASSERT_EQ(idsOf(state->runningTimers()), QList<QUuid>{running.id()});
    const QString moved = root.filePath("Moved");
    ASSERT_TRUE(QDir().rename(folder, moved));

    run(state->reloadFromExternalChanges());
    ASSERT_EQ(state->errorNotices().size(), 1);
    EXPECT_TRUE(state->errorNotices()[0].isSticky());
    EXPECT_TRUE(state->errorNotices()[0].message.contains(folder))
        << state->errorNotices()[0].message.toStdString();
    EXPECT_TRUE(state->runningTimers().isEmpty());

    ASSERT_TRUE(QDir().rename(moved, folder));
    run(state->reloadFromExternalChanges());
    EXPECT_TRUE(state->errorNotices().isEmpty());
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{running.id()});
}

// What the program kept aside when it last ended on a full disk: the next start shows it, writes it
// into the data folder, removes the kept copy, and says so once.
TEST_F(Loading, ChangesKeptFromTheLastRunAreSavedAndTheWindowSaysSo) {
    state.reset();
    const TimeRecord kept{QUuid::createUuid(),
                          utc(2025, 3, 7, 7),
                          utc(2025, 3, 7, 8),
                          work.id(),
                          QString("typed on a full disk"),
                          {},
                          {}};
    const SharedDocument month = AutomergeDocument::load(contents(monthPath()));
    AutomergeTimeRecord::create(month, automerge::ROOT, kept);
    AutomergeDocument::commitNow(*month);
    {
        // The run that kept it has ended.
        KeptChangesFolder earlierRun(folder);
        earlierRun.keep({{KeptChangesFolder::monthPath({2025, 3}), month}});
    }
    const KeptChangesFolder keptChanges(folder);
    start();
    run(state->loadData());
    EXPECT_TRUE(idsOf(state->todayRecords()).contains(kept.id()));
    EXPECT_TRUE(onDisk().contains(kept.id()));
    EXPECT_FALSE(keptChanges.holdsFiles());
    ASSERT_EQ(state->errorNotices().size(), 1);
    EXPECT_EQ(state->errorNotices()[0].message,
              QString("Changes kept from the last run were saved in the data folder."));
    run(state->loadData());
    EXPECT_EQ(state->errorNotices().size(), 1) << "said once";
}

// A tags file that stops reading while the window holds the tags is set aside for repair and the
// tags held are written in its place; a window that starts on such a file holds no tags, and leaves
// it as it is.
TEST_F(Loading, AnUnreadableTagsFileKeepsTheTagsAndStillLoadsRecords) {
    storageClock = [this] { return clock->now(); };
    start();
    run(state->loadData());
    const QString path = folder + "/tags.automerge";
    replaceFile(path, "garbage");
    run(state->reloadFromExternalChanges());
    EXPECT_FALSE(state->tagsUnavailable()) << "the tags held, while the file may still be being written";
    EXPECT_TRUE(state->storageWarnings().isEmpty());
    clock->advance(std::chrono::seconds(3));
    run(state->reloadFromExternalChanges());
    EXPECT_FALSE(state->tagsUnavailable());
    EXPECT_EQ(state->tags().size(), 1);
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{running.id()});
    EXPECT_TRUE(state->errorNotices().isEmpty());
    ASSERT_EQ(state->storageWarnings().size(), 1);
    EXPECT_EQ(state->storageWarnings()[0].kind, UnreadableStorageFile::Kind::unreadableTagsKept);
    EXPECT_EQ(contents(state->storageWarnings()[0].url.toLocalFile()), QByteArray("garbage"));
    EXPECT_EQ(HybridStorageService(folder, testZone()).loadTags().size(), 1) << "the tags held, on disk";

    state.reset();
    replaceFile(path, "garbage again");
    start();
    run(state->loadData());
    EXPECT_TRUE(state->tagsUnavailable());
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{running.id()});
    Tag renamed = work;
    std::optional<QString> refusal;
    run([&]() -> QCoro::Task<> { refusal = co_await state->renameTag(renamed, "Client"); }());
    EXPECT_EQ(refusal,
              std::optional<QString>("Tags can't be changed until the tags file is readable again."));
    EXPECT_EQ(contents(path), QByteArray("garbage again")) << "nothing held took its place";
}

// A shortcut stops a timer while a slow load is under way: the timer goes at once and the load, which
// read the folder before the stop was written, does not bring it back.
TEST_F(Loading, ATimerStoppedByAnIntentStaysHiddenDuringASlowLoad) {
    run(state->loadData());
    state->loadData();
    executor().runAll(); // the slow load has read the timer as running

    notifications.postTimersStopping({running.id()});
    EXPECT_TRUE(state->runningTimers().isEmpty());
    clock->advance(std::chrono::minutes(5));
    sideService().stopTimer(running);
    notifications.postTimersStopped({running.id()});
    settle();
    EXPECT_TRUE(state->runningTimers().isEmpty());

    // A running timer the intent stopped is no longer saved by the editor.
    bool saved = true;
    run([&]() -> QCoro::Task<> { saved = co_await state->autoSaveRunningTimer(running); }());
    EXPECT_FALSE(saved);

    notifications.postDataChanged();
    settle();
    EXPECT_TRUE(state->runningTimers().isEmpty());
    EXPECT_TRUE(state->todayRecords()[0].endTime().has_value());
}

TEST_F(Loading, AStoppedNotificationForATimerNeverAnnouncedChangesNothing) {
    run(state->loadData());
    notifications.post(NotificationCenter::timersStoppedName, {{"ids", QVariantList{running.id()}}});
    notifications.post(NotificationCenter::timersStoppingName, {{"ids", 42}});
    run(state->loadData());
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{running.id()});
}

TEST_F(Loading, AFolderSwitchDuringALoadIgnoresItsResults) {
    run(state->loadData());
    state->loadData();
    location.folder = otherFolder;
    state->reinitializeStorage();
    EXPECT_TRUE(state->runningTimers().isEmpty());
    settle();
    EXPECT_TRUE(state->runningTimers().isEmpty());
    EXPECT_TRUE(state->tags().isEmpty());
    EXPECT_FALSE(state->isLoading());
}

TEST_F(Loading, TheBlockingMessageNamesTheUnreadableMonths) {
    run(state->loadData());
    for (const char* month : {"04", "03"}) {
        QDir().mkpath(folder + "/records/2025");
        QFile file(folder + "/records/2025/" + month + ".automerge");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a document");
    }
    // The property reads the last load's warnings only; the command reads the folder afresh.
    EXPECT_EQ(state->tagRemovalBlockedMessage(), std::nullopt);
    std::optional<QString> refusal;
    run([&]() -> QCoro::Task<> { refusal = co_await state->deleteTag(work); }());
    EXPECT_EQ(refusal, std::optional<QString>(
                           "Tags can't be deleted or merged while March 2025 and April 2025 can't be "
                           "read: hidden entries would keep a tag that no longer exists."));
    EXPECT_EQ(state->errorMessage(), refusal);
    EXPECT_EQ(HybridStorageService(folder, QTimeZone::utc()).loadTags().size(), 1);

    run(state->loadData());
    EXPECT_EQ(state->tagRemovalBlockedMessage(), refusal);
}

// One order for the running timers, whatever put them there: started here (appended), loaded by
// a reload or by a fresh start of the program: oldest start first, with one started elsewhere
// later joining at the end.
TEST_F(Loading, RunningTimersKeepTheOrderTheyWereStartedIn) {
    run(state->loadData());
    clock->advance(std::chrono::minutes(1));
    run(state->startTimer(std::nullopt, QString("second")));
    clock->advance(std::chrono::minutes(1));
    run(state->startTimer(std::nullopt, QString("third")));
    const QList<QUuid> started = idsOf(state->runningTimers());
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started.first(), running.id());

    for (int reload = 0; reload < 2; ++reload) {
        run(state->loadData());
        EXPECT_EQ(idsOf(state->runningTimers()), started) << "reload " << reload;
    }

    clock->advance(std::chrono::minutes(1));
    const TimeRecord elsewhere = sideService().startTimer(std::nullopt, QString("from the tray"));
    run(state->loadData());
    EXPECT_EQ(idsOf(state->runningTimers()), started + QList<QUuid>{elsewhere.id()});

    state.reset();
    start();
    run(state->loadData());
    EXPECT_EQ(idsOf(state->runningTimers()), started + QList<QUuid>{elsewhere.id()});
}

// Another program's write reaches the window as soon as the folder announces it, with the clock
// standing still (no poll), and so does the folder going away.
TEST_F(Loading, ChangesOnDiskAreLoadedAsTheFolderAnnouncesThem) {
    startWatching();
    const TimeRecord started = sideService().startTimer(std::nullopt, QString("from a shortcut"));
    EXPECT_TRUE(within([&] { return idsOf(state->runningTimers()).contains(started.id()); }));

    const QString moved = root.filePath("Moved");
    ASSERT_TRUE(QDir().rename(folder, moved));
    ASSERT_TRUE(within([&] { return state->runningTimers().isEmpty(); }));
    ASSERT_EQ(state->errorNotices().size(), 1);
    EXPECT_TRUE(state->errorNotices()[0].message.contains(folder))
        << state->errorNotices()[0].message.toStdString();
    // Nothing to watch now: the poll in front is back to its five seconds, and finds the folder back.
    EXPECT_FALSE(state->changeMonitor()->changesAnnounced());
    ASSERT_TRUE(QDir().rename(moved, folder));
    clock->advance(ExternalChangeMonitor::activeInterval);
    EXPECT_TRUE(within([&] { return state->runningTimers().size() == 2; }));
    EXPECT_TRUE(state->errorNotices().isEmpty());
    EXPECT_TRUE(state->changeMonitor()->changesAnnounced());
}

// A copy of the month from before the latest records, moved into place while the window is open (a
// sync tool that lets the newest file win, a backup restored), takes none of them away: the window
// keeps showing them, the folder has them again, and a stop-all stops every timer that runs.
TEST_F(Loading, AnOlderCopyOfTheMonthMovedIntoPlaceTakesNothingAway) {
    startWatching();
    const QByteArray older = contents(monthPath());
    run(state->startTimer(std::nullopt, QString("newest")));
    run(state->stopAllTimers());
    run(state->startTimer(std::nullopt, QString("running")));
    const QList<QUuid> today = sortedIds(state->todayRecords());
    const QList<QUuid> runningNow = idsOf(state->runningTimers());
    ASSERT_EQ(runningNow.size(), 1);
    ASSERT_EQ(onDisk().size(), 4);

    replaceFile(monthPath(), older);
    EXPECT_TRUE(within([&] { return onDisk().size() == 4; })) << "written back";
    EXPECT_EQ(sortedIds(state->todayRecords()), today);
    EXPECT_EQ(idsOf(state->runningTimers()), runningNow);
    run(state->stopAllTimers());
    EXPECT_TRUE(HybridStorageService(folder, testZone()).loadRunningRecords().isEmpty());
    EXPECT_EQ(onDisk().size(), 4);
}

// The other way round: a newer copy of the month from another machine brings its records.
TEST_F(Loading, ANewerCopyOfTheMonthFromAnotherMachineBringsItsRecords) {
    startWatching();
    const QString other = otherMachine();
    const TimeRecord there = sideService(other).startTimer(std::nullopt, QString("on the laptop"));
    replaceFile(monthPath(), contents(DataFolderLayout(other).recordDocumentPath(2025, 3)));
    EXPECT_TRUE(within([&] { return idsOf(state->runningTimers()).contains(there.id()); }));
    EXPECT_EQ(onDisk(), sortedIds({yesterday, running, there}));
}

// A conflict copy that a sync service leaves beside a month nobody changed here is merged within
// moments, with the window behind others and the clock standing still (no poll).
TEST_F(Loading, AConflictCopyBesideAnUnchangedMonthIsMergedAtOnceWithTheWindowBehind) {
    startWatching();
    state->updateChangeMonitorCadence(AppState::ScenePhase::inactive);
    settle();
    const QString other = otherMachine();
    const TimeRecord there = sideService(other).startTimer(std::nullopt, QString("on the laptop"));
    const QString copy = folder + "/records/2025/03 (conflicted copy 2025-03-07).automerge";
    QFile::copy(DataFolderLayout(other).recordDocumentPath(2025, 3), copy);
    EXPECT_TRUE(within([&] { return idsOf(state->runningTimers()).contains(there.id()); }));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(onDisk(), sortedIds({yesterday, running, there}));
}

// Whatever befalls the month's file while the window is open, the entries the window held (one
// finished and one running since the copy below was taken) stay: on screen, still stoppable, and in
// the folder, through a restart. A file that cannot be read is left as it is and the entries go to the
// month's recovery copy; a file deleted is written back, and a notice says so; once the file reads
// again, the month holds everything.
TEST_F(Loading, WhateverBefallsTheMonthFileTheEntriesHeldStay) {
    for (const FileMishap& mishap : fileMishaps()) {
        SCOPED_TRACE(mishap.what);
        QDir(folder).removeRecursively();
        // Each mishap starts afresh: what the last one's store kept aside is not this folder's.
        QDir(KeptChangesFolder::root()).removeRecursively();
        SetUp();
        startWatching();
        const QByteArray older = contents(monthPath());
        run(state->startTimer(std::nullopt, QString("FIN")));
        run(state->stopAllTimers());
        run(state->startTimer(std::nullopt, QString("RUN")));
        const QList<QUuid> today = sortedIds(state->todayRecords());
        const QList<QUuid> runningNow = idsOf(state->runningTimers());
        ASSERT_EQ(today.size(), 3);
        ASSERT_EQ(runningNow.size(), 1);

        mishap.damage(monthPath(), older);
        const QString damaged = standing(monthPath());
        if (!within([&] { return seen(mishap, *state, monthPath()); })) {
            ADD_FAILURE() << "never dealt with";
            settle();
            state.reset();
            continue;
        }
        EXPECT_EQ(sortedIds(state->todayRecords()), today);
        EXPECT_EQ(idsOf(state->runningTimers()), runningNow);
        EXPECT_EQ(onDisk().size(), 4) << "kept in the folder";
        if (mishap.unreadable) {
            ASSERT_EQ(state->storageWarnings().size(), 1);
            EXPECT_TRUE(state->storageWarnings()[0].entriesKept);
            EXPECT_EQ(standing(monthPath()), damaged) << "the unreadable file is left as it is";
        } else {
            ASSERT_EQ(state->errorNotices().size(), 1);
            EXPECT_EQ(state->errorNotices()[0].message,
                      QString("The file for March 2025 was deleted while Quorva was open. Quorva saved its "
                              "entries again; to remove entries, delete them in Quorva."));
        }
        if (mishap.mend) {
            mishap.mend(monthPath(), older);
            EXPECT_TRUE(within([&] {
                return state->storageWarnings().isEmpty() && contents(monthPath()).size() > older.size() &&
                       onDisk().size() == 4;
            }));
            EXPECT_FALSE(QFile::exists(DataFolderLayout(folder).recoveryDocumentPath(2025, 3)));
        }

        state.reset();
        start();
        run(state->loadData());
        EXPECT_EQ(sortedIds(state->todayRecords()), today) << "after a restart";
        EXPECT_EQ(idsOf(state->runningTimers()), runningNow) << "after a restart";
        run(state->stopAllTimers());
        EXPECT_TRUE(state->errorNotices().isEmpty());
        EXPECT_TRUE(HybridStorageService(folder, testZone()).loadRunningRecords().isEmpty());
        if (!mishap.mend && mishap.unreadable) {
            EXPECT_EQ(standing(monthPath()), damaged) << "the unreadable file is left as it is";
        }
        settle();
        state.reset();
    }
}

// The same for the tags file: a tag made since the copy below was taken, and the running timer on
// it, stay. The tags file has no recovery copy: while it cannot be read, the tags wait in memory (and
// stay on screen) until it reads again, here as the older copy put back, then they are written back;
// no record on disk is left with a tag the tags file lacks.
TEST_F(Loading, WhateverBefallsTheTagsFileTheTagsHeldStay) {
    storageClock = [this] { return clock->now(); };
    const auto tagsPath = [this] { return DataFolderLayout(folder).tagsDocumentPath(); };
    const auto namesOf = [](const QList<Tag>& tags) {
        QStringList names;
        for (const Tag& tag : tags)
            names.append(tag.name());
        names.sort();
        return names;
    };
    for (const FileMishap& mishap : fileMishaps()) {
        SCOPED_TRACE(mishap.what);
        QDir(folder).removeRecursively();
        // Each mishap starts afresh: what the last one's store kept aside is not this folder's.
        QDir(KeptChangesFolder::root()).removeRecursively();
        SetUp();
        startWatching();
        const QByteArray older = contents(tagsPath());
        std::optional<Tag> fresh;
        run([&]() -> QCoro::Task<> { fresh = co_await state->createTag("Fresh"); }());
        ASSERT_TRUE(fresh);
        run(state->startTimer(fresh->id(), QString("on the new tag")));

        mishap.damage(tagsPath(), older);
        // A file that does not read is judged broken only once it has stayed so a few seconds.
        if (!within([&] {
                clock->advance(std::chrono::milliseconds(500));
                return seen(mishap, *state, tagsPath());
            })) {
            ADD_FAILURE() << "never dealt with";
            settle();
            state.reset();
            continue;
        }
        EXPECT_EQ(namesOf(state->tags()), (QStringList{"Fresh", "Work"}));
        if (!mishap.unreadable) {
            EXPECT_EQ(namesOf(HybridStorageService(folder, testZone()).loadTags()),
                      (QStringList{"Fresh", "Work"}));
            ASSERT_EQ(state->errorNotices().size(), 1);
            EXPECT_EQ(state->errorNotices()[0].message,
                      QString("The tags file was deleted while Quorva was open. Quorva saved the tags again; "
                              "to remove a tag, delete it in Settings."));
        }
        if (mishap.mend) {
            mishap.mend(tagsPath(), older);
        } else {
            if (!QFile::remove(tagsPath()))
                QDir(tagsPath()).removeRecursively();
            replaceFile(tagsPath(), older);
        }
        // A file that did not read was set aside for repair, and stays named in the warnings.
        const auto onlyKeptCopies = [&] {
            return std::all_of(state->storageWarnings().cbegin(), state->storageWarnings().cend(),
                               [](const UnreadableStorageFile& warning) {
                                   return warning.kind == UnreadableStorageFile::Kind::unreadableTagsKept;
                               });
        };
        EXPECT_TRUE(within([&] {
            return onlyKeptCopies() && !state->tagsUnavailable() &&
                   namesOf(HybridStorageService(folder, testZone()).loadTags()) ==
                       QStringList{"Fresh", "Work"};
        }));
        QSet<QUuid> stored;
        for (const Tag& tag : HybridStorageService(folder, testZone()).loadTags())
            stored.insert(tag.id());
        for (const TimeRecord& record : HybridStorageService(folder, testZone()).loadAllRecords())
            EXPECT_TRUE(!record.tagId() || stored.contains(*record.tagId())) << "no dangling tag";

        state.reset();
        start();
        run(state->loadData());
        EXPECT_EQ(namesOf(state->tags()), (QStringList{"Fresh", "Work"})) << "after a restart";
        settle();
        state.reset();
    }
}

// A copy put in place and read by the window's own load before the change check sees it (the load a
// command's notification starts, say) is merged and written back at once, not a minute later at the
// next due check: the month's and the tags' alike, with the clock standing still.
TEST_F(Loading, AnOlderCopyReadBeforeTheChangeCheckIsWrittenBackAtOnce) {
    startWatching();
    const QString tags = DataFolderLayout(folder).tagsDocumentPath();
    const QByteArray olderMonth = contents(monthPath());
    const QByteArray olderTags = contents(tags);
    run(state->startTimer(std::nullopt, QString("newest")));
    run([&]() -> QCoro::Task<> { co_await state->createTag("Fresh"); }());

    replaceFile(monthPath(), olderMonth);
    replaceFile(tags, olderTags);
    run(state->loadData());
    EXPECT_EQ(onDisk().size(), 3);
    EXPECT_EQ(HybridStorageService(folder, testZone()).loadTags().size(), 2);
    // Nothing left for the change checks either.
    EXPECT_FALSE(facade().hasChangesToWriteBack());
    EXPECT_FALSE(facade().hasExternalChanges());
}

// What could not be written back while the window was open (here the folder lock could not be
// taken) is written as the program ends; with nothing to write, ending takes no lock.
TEST_F(Loading, EndingTheProgramWritesWhatTheFilesLack) {
    startWatching();
    const QByteArray older = contents(monthPath());
    run(state->startTimer(std::nullopt, QString("newest")));
    const QString lock = folder + "/" + StorageFileLock::filename;
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkdir(lock));
    replaceFile(monthPath(), older);
    ASSERT_TRUE(within([&] { return facade().hasChangesToWriteBack(); }));
    EXPECT_EQ(state->todayRecords().size(), 2);
    EXPECT_EQ(onDisk().size(), 2);

    ASSERT_TRUE(QDir().rmdir(lock));
    QFuture<void> ended = state->finishStorageWork();
    settle();
    EXPECT_TRUE(ended.isFinished());
    EXPECT_EQ(onDisk().size(), 3);
    EXPECT_FALSE(facade().hasChangesToWriteBack());

    // With nothing to write, ending takes no lock: the lock file, removed, is not made again.
    QFile::remove(lock);
    ended = state->finishStorageWork();
    settle();
    EXPECT_TRUE(ended.isFinished());
    EXPECT_FALSE(QFileInfo::exists(lock)) << "nothing to write, yet it took the folder's lock";
}
