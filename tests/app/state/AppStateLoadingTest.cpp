#include "AppStateTestSupport.h"

#include <algorithm>
#include <cstdio>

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
    QList<QUuid> onDisk() const {
        return sortedIds(HybridStorageService(folder, testZone()).loadAllRecords());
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

TEST_F(Loading, AnUnreadableTagsFileKeepsTheTagsAndStillLoadsRecords) {
    run(state->loadData());
    QFile tags(folder + "/tags.automerge");
    ASSERT_TRUE(tags.open(QIODevice::WriteOnly));
    tags.write("garbage");
    tags.close();
    run(state->reloadFromExternalChanges());
    EXPECT_TRUE(state->tagsUnavailable());
    EXPECT_EQ(state->tags().size(), 1);
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{running.id()});
    EXPECT_TRUE(state->errorNotices().isEmpty());

    Tag renamed = state->tags()[0];
    std::optional<QString> refusal;
    run([&]() -> QCoro::Task<> { refusal = co_await state->renameTag(renamed, "Client"); }());
    EXPECT_EQ(refusal,
              std::optional<QString>("Tags can't be changed until the tags file is readable again."));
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
