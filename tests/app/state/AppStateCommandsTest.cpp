#include "AppStateTestSupport.h"

#include "app/state/AppStateCommands.h"
#include "support/SmallDisk.h"

using namespace quorva;
using namespace quorva::test;
using namespace std::chrono_literals;

namespace {

class Commands : public StateOnFolder {
protected:
    void SetUp() override {
        StateOnFolder::SetUp();
        start();
        run(state->loadData());
    }

    TimeRecord startTimer(const QString& comment) {
        run(state->startTimer(std::nullopt, comment));
        return state->runningTimers().last();
    }

    TimeRecord recordWithImage() {
        TimeTrackingService side = sideService();
        TimeRecord record = side.createManualRecord(utc(2025, 3, 7, 7), utc(2025, 3, 7, 8), std::nullopt,
                                                    QString("photo"), {});
        record = side.addImage("jpeg bytes", record, "jpg");
        run(state->loadData());
        return record;
    }

    QString imageFile(const QString& base, const TimeRecord& record) const {
        return base + "/records/2025/03/" + record.images().first();
    }
};

} // namespace

TEST_F(Commands, StartingATimerShowsItAtOnceAndRemembersItsTag) {
    std::optional<Tag> work;
    run([&]() -> QCoro::Task<> { work = co_await state->createTag("Work"); }());
    ASSERT_TRUE(work);
    run(state->startTimer(work->id(), QString("coding")));
    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_EQ(state->todayRecords().first().id(), state->runningTimers().first().id());
    EXPECT_EQ(state->recentTagIds(), QList<QUuid>{work->id()});
    EXPECT_EQ(state->tagLastUsedAt().value(work->id()), clock->now());

    run(state->startTimer(std::nullopt, std::nullopt));
    EXPECT_EQ(state->runningTimers().size(), 2);
    EXPECT_EQ(state->recentTagIds(), QList<QUuid>{work->id()});
}

// Today lists the newest start first, also when it holds a record entered for later today, and a
// timer started at the same moment as another goes ahead of it; its stop ends it where it stands.
TEST_F(Commands, TodayStaysInStartOrderAsTimersStartAndStop) {
    const TimeRecord later = sideService().createManualRecord(local(2025, 3, 7, 15), local(2025, 3, 7, 16),
                                                              std::nullopt, QString("later"), {});
    run(state->loadData());
    const TimeRecord first = startTimer("first");
    const TimeRecord second = startTimer("second");
    EXPECT_EQ(idsOf(state->todayRecords()), (QList<QUuid>{later.id(), second.id(), first.id()}));

    clock->advance(5min);
    run(state->stopTimer(first));
    EXPECT_EQ(idsOf(state->todayRecords()), (QList<QUuid>{later.id(), second.id(), first.id()}));
    EXPECT_EQ(state->todayRecords()[2].endTime(), std::optional<QDateTime>(clock->now()));
    EXPECT_FALSE(state->todayRecords()[1].endTime());
}

// Stop All stops every timer it can and names each one it could not stop, with its reason.
TEST_F(Commands, StoppingAllNamesEachTimerThatCouldNotStopWithItsReason) {
    const TimeRecord first = startTimer("first");
    const TimeRecord second = startTimer("second");
    const TimeRecord third = startTimer("third");
    facade().failUpdatesOf = {first.id(), third.id()};
    clock->advance(2min);
    run(state->stopAllTimers());
    EXPECT_EQ(idsOf(state->runningTimers()), (QList<QUuid>{first.id(), third.id()}));
    ASSERT_EQ(state->errorNotices().size(), 1);
    EXPECT_EQ(state->errorNotices()[0].message,
              QString("2 timers could not be stopped: “first” (started 09:00): Record first is locked; "
                      "“third” (started 09:00): Record third is locked"));
    EXPECT_EQ(state->errorNotices()[0].expiresAt, std::optional<QDateTime>(clock->now().addSecs(10)));

    facade().failUpdatesOf = {third.id()};
    run(state->stopAllTimers());
    EXPECT_EQ(state->errorNotices().last().message,
              QString("Could not stop “third” (started 09:00): Record third is locked"));
    EXPECT_TRUE(state->todayRecords().at(1).endTime().has_value());
}

// A timer whose start was moved past now cannot be stopped: its record would end before it starts.
TEST_F(Commands, StoppingATimerThatStartsLaterIsRefusedWithTheTimeRangeError) {
    TimeRecord timer = startTimer("early");
    timer.setStartTime(clock->now().addSecs(3600));
    run(state->updateRecordThrowing(timer));
    std::optional<QString> error;
    run([&]() -> QCoro::Task<> { error = co_await state->stopTimer(timer); }());
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, TimeRecordError::endTimeBeforeStartTime(timer.startTime(), clock->now()).message());
    EXPECT_EQ(state->runningTimers().size(), 1);
    EXPECT_EQ(state->errorMessage(), error);
}

TEST_F(Commands, NoticesKeepTheNewestThreeAndExpireOnTheirTick) {
    for (const char* text : {"one", "two", "three", "four", "three"})
        state->reportError(text);
    ASSERT_EQ(state->errorNotices().size(), 3);
    EXPECT_EQ(state->errorNotices()[0].message, QString("two"));
    EXPECT_EQ(state->errorNotices()[2].message, QString("three"));
    clock->advance(9999ms);
    EXPECT_EQ(state->errorNotices().size(), 3);
    clock->advance(1ms);
    deliver();
    EXPECT_TRUE(state->errorNotices().isEmpty());
}

TEST_F(Commands, UndoIsPossibleFor60SecondsThenTheImagesGo) {
    const TimeRecord record = recordWithImage();
    const QString image = imageFile(folder, record);
    ASSERT_TRUE(QFile::exists(image));
    run(state->softDeleteRecord(record));
    ASSERT_EQ(state->pendingDeletions().size(), 1);
    EXPECT_TRUE(state->todayRecords().isEmpty());

    clock->advance(59900ms);
    settle();
    ASSERT_EQ(state->pendingDeletions().size(), 1);
    EXPECT_EQ(state->pendingDeletions()[0].remainingSeconds(clock->now()), 1);
    EXPECT_TRUE(QFile::exists(image));

    clock->advance(100ms);
    EXPECT_TRUE(state->pendingDeletions().isEmpty());
    settle();
    EXPECT_FALSE(QFile::exists(image));
}

TEST_F(Commands, UndoBringsTheRecordBackWithItsImages) {
    const TimeRecord record = recordWithImage();
    const TimeRecord timer = startTimer("running");
    run(state->softDeleteRecord(record));
    run(state->softDeleteRecord(timer));
    EXPECT_TRUE(state->runningTimers().isEmpty());
    const qint64 revision = state->historyRevision();

    run(state->undoDelete(state->pendingDeletions()[0]));
    run(state->undoDelete(state->pendingDeletions()[0]));
    EXPECT_TRUE(state->pendingDeletions().isEmpty());
    EXPECT_EQ(idsOf(state->runningTimers()), QList<QUuid>{timer.id()});
    EXPECT_EQ(idsOf(state->todayRecords()), (QList<QUuid>{timer.id(), record.id()}));
    EXPECT_EQ(state->historyRevision(), revision + 2);
    EXPECT_TRUE(QFile::exists(imageFile(folder, record)));
}

TEST_F(Commands, TwoDeleteRequestsShareOneDeletion) {
    const TimeRecord timer = startTimer("twice");
    std::optional<QString> first = QString("unset"), second = QString("unset");
    auto a = [&]() -> QCoro::Task<> { first = co_await state->softDeleteRecord(timer); };
    auto b = [&]() -> QCoro::Task<> { second = co_await state->softDeleteRecord(timer); };
    a();
    b();
    // The editor's automatic save is refused while the deletion is being written.
    bool saved = true;
    auto c = [&]() -> QCoro::Task<> { saved = co_await state->autoSaveRunningTimer(timer); };
    c();
    settle();
    EXPECT_FALSE(saved);
    EXPECT_EQ(first, std::nullopt);
    EXPECT_EQ(second, std::nullopt);
    EXPECT_EQ(state->pendingDeletions().size(), 1);

    std::optional<QString> again = QString("unset");
    run([&]() -> QCoro::Task<> { again = co_await state->softDeleteRecord(timer); }());
    EXPECT_EQ(again, std::nullopt);
    EXPECT_EQ(state->pendingDeletions().size(), 1);
}

TEST_F(Commands, AFailedDeletionKeepsTheRecordAndSaysWhy) {
    const TimeRecord timer = startTimer("kept");
    facade().failDeletesOf = {timer.id()};
    std::optional<QString> error;
    run([&]() -> QCoro::Task<> { error = co_await state->softDeleteRecord(timer); }());
    EXPECT_EQ(error, std::optional<QString>("The record could not be deleted"));
    EXPECT_EQ(state->runningTimers().size(), 1);
    EXPECT_TRUE(state->pendingDeletions().isEmpty());
}

// The user moves the data folder while a deletion is being written: there is no undo in the new
// folder, so the images kept for it are deleted from the old one at once.
TEST_F(Commands, AFolderSwitchDuringADeletePurgesTheImagesThroughTheOldService) {
    const TimeRecord record = recordWithImage();
    const QString image = imageFile(folder, record);
    state->softDeleteRecord(record);
    ASSERT_EQ(executor(folder).pending(), 1);

    location.folder = otherFolder;
    state->reinitializeStorage();
    settle();
    EXPECT_TRUE(state->pendingDeletions().isEmpty());
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_TRUE(HybridStorageService(folder, QTimeZone::utc()).loadAllRecords().isEmpty());
}

// A command still being written when the user switches the data folder ends in the folder it began
// in. The folder shown now neither shows what it returned nor has it written there by its next edit.
TEST_F(Commands, ACommandEndingAfterAFolderSwitchLeavesTheNewFolderAlone) {
    struct Case {
        const char* label;
        std::function<void(AppState&, const TimeRecord& timer, const Tag& tag)> command;
    };
    const std::vector<Case> cases{
        {"an edit",
         [](AppState& s, TimeRecord timer, const Tag&) {
             timer.setComment(QString("typed"));
             s.updateRecordThrowing(timer);
         }},
        {"a start", [](AppState& s, const TimeRecord&, const Tag&) { s.startTimer(std::nullopt, "second"); }},
        {"a start with a new tag's name",
         [](AppState& s, const TimeRecord&, const Tag&) { s.startTimerWithTagName("Fresh", "second"); }},
        {"a stop", [](AppState& s, const TimeRecord& timer, const Tag&) { s.stopTimer(timer); }},
        {"a stop of all", [](AppState& s, const TimeRecord&, const Tag&) { s.stopAllTimers(); }},
        {"a new tag", [](AppState& s, const TimeRecord&, const Tag&) { s.createTag("Fresh"); }},
        {"tags by name",
         [](AppState& s, const TimeRecord&, const Tag&) { s.getOrCreateTagsThrowing({"Fresh"}); }},
        {"a rename", [](AppState& s, const TimeRecord&, const Tag& tag) { s.renameTag(tag, "Renamed"); }},
        {"an archiving", [](AppState& s, const TimeRecord&, const Tag& tag) { s.archiveTag(tag); }},
        {"a tag deleted", [](AppState& s, const TimeRecord&, const Tag& tag) { s.deleteTag(tag); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString before = root.filePath(QString("%1/before").arg(c.label));
        const QString after = root.filePath(QString("%1/after").arg(c.label));
        QDir().mkpath(before);
        QDir().mkpath(after);
        location.folder = before;
        state.reset();
        start();
        run(state->loadData());
        std::optional<Tag> tag;
        run([&]() -> QCoro::Task<> { tag = co_await state->createTag("Work"); }());
        ASSERT_TRUE(tag);
        const TimeRecord timer = startTimer("first");

        c.command(*state, timer, *tag);
        EXPECT_GT(executor(before).pending(), 0) << "the command waits on the folder it began in";
        location.folder = after;
        state->reinitializeStorage();
        // The new folder is read before the old one's write ends.
        for (int round = 0; round < 100 && executor(after).pending() > 0; ++round) {
            executor(after).runAll();
            deliver();
        }
        settle();
        // What the window shows of the new folder, the user edits.
        for (const TimeRecord& shown : QList<TimeRecord>(state->todayRecords()))
            run(state->updateRecordThrowing(shown));

        EXPECT_TRUE(state->todayRecords().isEmpty());
        EXPECT_TRUE(state->runningTimers().isEmpty());
        EXPECT_TRUE(state->tags().isEmpty());
        EXPECT_TRUE(HybridStorageService(after, testZone()).loadAllRecords().isEmpty());
        EXPECT_TRUE(HybridStorageService(after, testZone()).loadTags().isEmpty());
    }
}

TEST_F(Commands, AFolderSwitchEndsPendingUndosAndPurgesTheirImages) {
    const TimeRecord record = recordWithImage();
    run(state->softDeleteRecord(record));
    location.folder = otherFolder;
    state->reinitializeStorage();
    settle();
    EXPECT_TRUE(state->pendingDeletions().isEmpty());
    EXPECT_FALSE(QFile::exists(imageFile(folder, record)));
}

TEST_F(Commands, RenamingOntoAnotherTagsNameMergesTheRecords) {
    std::optional<Tag> a, b;
    run([&]() -> QCoro::Task<> {
        a = co_await state->createTag("Writing");
        b = co_await state->createTag("Docs");
    }());
    run(state->startTimer(a->id(), QString("draft")));
    std::optional<QString> result = QString("unset");
    run([&]() -> QCoro::Task<> { result = co_await state->renameTag(*a, "  DOCS "); }());
    EXPECT_EQ(result, std::nullopt);
    ASSERT_EQ(state->tags().size(), 1);
    EXPECT_EQ(state->tags()[0].id(), b->id());
    EXPECT_EQ(state->runningTimers()[0].tagId(), std::optional<QUuid>(b->id()));

    run([&]() -> QCoro::Task<> { result = co_await state->renameTag(state->tags()[0], "Docs\t"); }());
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(state->tags()[0].name(), QString("Docs"));
}

TEST_F(Commands, WhoeverHearsOfNewTagsFindsThemByIdentifierToo) {
    // Views rebuild their rows on tagsChanged and look each tag up by identifier right then.
    QStringList seen;
    QObject::connect(state.get(), &AppState::tagsChanged, [&] {
        for (const Tag& tag : state->tags()) {
            const auto found = state->tagsByID().constFind(tag.id());
            seen.append(found == state->tagsByID().constEnd() ? QStringLiteral("missing ") + tag.name()
                                                              : found->name());
        }
    });
    std::optional<Tag> a;
    run([&]() -> QCoro::Task<> { a = co_await state->createTag("Writing"); }());
    ASSERT_TRUE(a);
    run([&]() -> QCoro::Task<> { co_await state->renameTag(*a, "Essays"); }());
    EXPECT_EQ(seen, (QStringList{"Writing", "Essays"}));
}

TEST_F(Commands, TagNamesTurnIntoTagsOnlyWhenAsked) {
    std::optional<QUuid> id;
    run([&]() -> QCoro::Task<> { id = co_await state->tagId(""); }());
    EXPECT_EQ(id, std::nullopt);
    EXPECT_EQ(state->findTagId("Work"), std::nullopt);
    run([&]() -> QCoro::Task<> { id = co_await state->tagId("Work"); }());
    ASSERT_TRUE(id);
    EXPECT_EQ(state->findTagId("work"), id);

    std::optional<QString> error;
    run([&]() -> QCoro::Task<> {
        try {
            co_await state->tagId("  ");
        } catch (const ServiceError& failure) {
            error = failure.message();
        }
    }());
    EXPECT_EQ(error, std::optional<QString>("Tag name cannot be empty"));
    EXPECT_TRUE(state->errorNotices().isEmpty());
}

TEST_F(Commands, QmlCommandsReportTheirErrorText) {
    AppStateCommands commands(*state);
    std::unique_ptr<CommandResult> created(commands.createTag(" "));
    settle();
    EXPECT_TRUE(created->isDone());
    EXPECT_EQ(created->error(), QString("Tag name cannot be empty"));

    std::unique_ptr<CommandResult> started(commands.startTimer({}, "from qml"));
    settle();
    EXPECT_TRUE(started->isDone());
    EXPECT_EQ(started->error(), QString());
    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_EQ(state->runningTimers()[0].comment(), std::optional<QString>("from qml"));
}

// Housekeeping wakes the program only while an undo or a notice is open, at the moment one ends,
// and ends each on time when both are open.
TEST_F(Commands, HousekeepingWakesOnlyAtTheEndOfAnOpenUndoOrNotice) {
    settle();
    const int idle = clock->activeTimers();
    const TimeRecord record = recordWithImage();
    run(state->softDeleteRecord(record));
    ASSERT_EQ(state->pendingDeletions().size(), 1);
    EXPECT_EQ(clock->activeTimers(), idle + 1);

    clock->advance(30s);
    state->reportError("Disk full");
    EXPECT_EQ(clock->activeTimers(), idle + 1);
    clock->advance(9999ms);
    EXPECT_EQ(state->errorNotices().size(), 1);
    clock->advance(1ms);
    EXPECT_TRUE(state->errorNotices().isEmpty());
    EXPECT_EQ(state->pendingDeletions().size(), 1);
    settle();
    EXPECT_EQ(clock->activeTimers(), idle + 1);

    clock->advance(19999ms);
    EXPECT_EQ(state->pendingDeletions().size(), 1);
    clock->advance(1ms);
    EXPECT_TRUE(state->pendingDeletions().isEmpty());
    settle();
    EXPECT_EQ(clock->activeTimers(), idle);
    EXPECT_FALSE(QFile::exists(imageFile(folder, record)));
}

// A change the disk had no room for is kept by the store and written once there is room: the window
// shows it made, with the notice that it is not saved yet, so that it is not made twice, undone by
// an edit of a stale copy, or its images taken away when an undo card shown again runs out.
TEST_F(Commands, AChangeKeptForWantOfRoomIsShownMade) {
    const TimeRecord photo = recordWithImage();
    facade().roomRunsOut = true;
    const auto notSavedYet = [&] {
        const QList<ErrorNotice>& notices = state->errorNotices();
        return state->errorMessageText().contains(QStringLiteral("Not saved yet")) ||
               std::any_of(notices.begin(), notices.end(), [](const ErrorNotice& notice) {
                   return notice.message.contains(QStringLiteral("Not saved yet"));
               });
    };

    run(state->startTimer(std::nullopt, QString("on a full disk")));
    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_EQ(state->runningTimers().first().comment(), QString("on a full disk"));
    EXPECT_TRUE(notSavedYet());

    std::optional<QString> stopFailure = QString("not run");
    run([&]() -> QCoro::Task<> {
        stopFailure = co_await state->stopTimer(state->runningTimers().first());
    }());
    EXPECT_EQ(stopFailure, std::nullopt);
    EXPECT_TRUE(state->runningTimers().isEmpty());

    run(state->softDeleteRecord(photo));
    ASSERT_EQ(state->pendingDeletions().size(), 1);
    EXPECT_FALSE(idsOf(state->todayRecords()).contains(photo.id()));
    run(state->undoDelete(state->pendingDeletions().first()));
    EXPECT_TRUE(state->pendingDeletions().isEmpty());
    EXPECT_TRUE(idsOf(state->todayRecords()).contains(photo.id()));
    EXPECT_TRUE(QFileInfo::exists(imageFile(folder, photo)));

    // A timer stopped elsewhere and still shown running comes back from its undo as stored: stopped.
    facade().roomRunsOut = false;
    const TimeRecord shown = startTimer("stopped elsewhere");
    sideService().stopTimer(shown);
    facade().roomRunsOut = true;
    run(state->softDeleteRecord(shown));
    ASSERT_EQ(state->pendingDeletions().size(), 1);
    run(state->undoDelete(state->pendingDeletions().first()));
    facade().roomRunsOut = false;
    EXPECT_TRUE(facade().loadRunningRecords().isEmpty());
}

namespace {

// The state on a small disk of its own, which the test fills as a user's disk fills; its commands
// are given as the views give them.
class CommandsOnAFullDisk : public StateOnFolder {
protected:
    std::optional<SmallDisk> disk;
    std::unique_ptr<AppStateCommands> commands;

    void SetUp() override {
        StateOnFolder::SetUp();
        disk.emplace(folder);
        if (!disk->isMounted())
            GTEST_SKIP() << "a file system of its own needs the right to mount one";
        start();
        commands = std::make_unique<AppStateCommands>(*state);
        run(state->loadData());
    }
    void TearDown() override {
        commands.reset();
        StateOnFolder::TearDown();
    }

    // The command's answer once it has run: its error text, empty when it is made.
    QString answer(CommandResult* given) {
        const std::unique_ptr<CommandResult> result(given);
        settle();
        EXPECT_TRUE(result->isDone());
        return result->error();
    }
    Tag made(const QString& name) {
        run(state->createTagThrowing(name));
        return *findByName(state->tags(), name);
    }
    bool toldNotSavedYet() const {
        const QList<ErrorNotice>& notices = state->errorNotices();
        return std::any_of(notices.begin(), notices.end(), [](const ErrorNotice& notice) {
            return notice.message.startsWith(QStringLiteral("No space left on device. Not saved yet: Quorva "
                                                            "keeps the change and saves it as soon as there "
                                                            "is room."));
        });
    }
    // What another process reads once there is room again and the state's store has written what
    // it kept.
    std::shared_ptr<HybridStorageService> afterRoomIsBack() {
        disk->makeRoom();
        run(state->finishStorageWork());
        return std::make_shared<HybridStorageService>(folder, testZone());
    }
};

} // namespace

// A timer started with a tag of a new name while the disk is full: the tag and the record are kept,
// the timer runs with its tag, the window says they are not saved yet, and both reach the disk once
// there is room.
TEST_F(CommandsOnAFullDisk, AStartWithANewTagKeepsTheRecordWithItsTag) {
    disk->fill();
    EXPECT_EQ(answer(commands->startTimerWithTagName("NEWTAG", "f1")), QString());
    EXPECT_TRUE(toldNotSavedYet());
    const std::optional<QUuid> tag = state->findTagId("NEWTAG");
    ASSERT_TRUE(tag) << "the tag is shown";
    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_EQ(state->runningTimers().first().tagId(), tag);
    EXPECT_EQ(state->runningTimers().first().comment(), QString("f1"));

    const std::shared_ptr<HybridStorageService> stored = afterRoomIsBack();
    const std::optional<Tag> storedTag = findByName(stored->loadTags(), "NEWTAG");
    ASSERT_TRUE(storedTag);
    EXPECT_EQ(storedTag->id(), *tag);
    const QList<TimeRecord> running = stored->loadRunningRecords();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running.first().comment(), QString("f1"));
    EXPECT_EQ(running.first().tagId(), tag);
}

// Each tag command the disk has no room for is kept by the store: the window shows it made, tells
// that it is not saved yet and answers the view as made; once there is room it is on the disk.
TEST_F(CommandsOnAFullDisk, TagCommandsKeptForWantOfRoomAreShownMade) {
    const Tag old = made("Old");
    const Tag draft = made("Draft");
    const Tag done = made("Done");
    const Tag writing = made("Writing");
    const Tag docs = made("Docs");
    run(state->startTimer(writing.id(), QString("essay")));
    ASSERT_EQ(state->runningTimers().size(), 1);
    const QUuid essay = state->runningTimers().first().id();
    const auto id = [](const Tag& tag) { return tag.id().toString(QUuid::WithoutBraces); };

    using Made = std::function<bool(const QList<Tag>&, const QList<TimeRecord>&)>;
    struct Case {
        const char* command;
        std::function<CommandResult*()> given;
        Made made;
    };
    const auto named = [](const QList<Tag>& tags, const char* name) { return findByName(tags, name); };
    const std::vector<Case> cases{
        {"create", [&] { return commands->createTag("Fresh"); },
         [&](const QList<Tag>& tags, const QList<TimeRecord>&) { return named(tags, "Fresh").has_value(); }},
        {"delete", [&] { return commands->deleteTag(id(old)); },
         [&](const QList<Tag>& tags, const QList<TimeRecord>&) { return !named(tags, "Old"); }},
        {"rename", [&] { return commands->renameTag(id(draft), "Final"); },
         [&](const QList<Tag>& tags, const QList<TimeRecord>&) {
             return !named(tags, "Draft") && named(tags, "Final") && named(tags, "Final")->id() == draft.id();
         }},
        {"archive", [&] { return commands->toggleArchiveTag(id(done)); },
         [&](const QList<Tag>& tags, const QList<TimeRecord>&) {
             return named(tags, "Done") && named(tags, "Done")->isArchived();
         }},
        {"merge", [&] { return commands->renameTag(id(writing), "Docs"); },
         [&](const QList<Tag>& tags, const QList<TimeRecord>& records) {
             const auto moved = std::find_if(records.begin(), records.end(),
                                             [&](const TimeRecord& record) { return record.id() == essay; });
             return !named(tags, "Writing") && moved != records.end() && moved->tagId() == docs.id();
         }},
    };

    disk->fill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        for (const ErrorNotice& notice : QList<ErrorNotice>(state->errorNotices()))
            state->dismissError(notice);
        EXPECT_EQ(answer(c.given()), QString()) << "answered as made";
        EXPECT_TRUE(toldNotSavedYet());
        EXPECT_TRUE(c.made(state->tags(), state->todayRecords())) << "shown made";
    }
    const std::shared_ptr<HybridStorageService> stored = afterRoomIsBack();
    for (const Case& c : cases)
        EXPECT_TRUE(c.made(stored->loadTags(), stored->loadAllRecords())) << c.command << " is on the disk";
}
