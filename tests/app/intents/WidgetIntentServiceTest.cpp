/*
 * Runs the commands that start and stop timers against a data folder and checks, as each case
 * needs, the value or error returned, what the folder holds afterwards and which notifications
 * were posted in which order. The first groups call the service itself; the intent tests go one
 * layer up through perform(), where the widget intents act only once a shared host has been set.
 * The last group keeps one graph across several calls while the graph or the folder changes
 * between them. A NotificationLog is created after the setup and before the command, because its
 * entries are compared as one whole list.
 */
#include "IntentTestSupport.h"

#include "app/intents/AppIntents.h"
#include "app/intents/WidgetIntents.h"
#include "shared/utilities/UuidText.h"

#include <QFile>

namespace quorva {
namespace {

using namespace test;

class WidgetIntentServiceTest : public IntentFolder {};

// --- starting ---

TEST_F(WidgetIntentServiceTest, StartByNameReusesATagCaseInsensitivelyOrCreatesItAsGiven) {
    // The stored name has a capital W and the start below asks for "work", so equal ids show that
    // case is ignored.
    const Tag work = direct().createTag(QStringLiteral("Work"));
    WidgetIntentService intents = service();

    const auto reused = finish(intents.start(QStringLiteral("work"), QStringLiteral("")));
    ASSERT_TRUE(reused.value) << reused.error.value_or(QString()).toStdString();
    EXPECT_EQ(reused.value->tagId(), work.id());
    // Qt treats a null QString as equal to an empty one, so this accepts either, but an optional
    // without a value would not match.
    EXPECT_EQ(reused.value->comment(), QString()) << "an empty comment stays an empty comment";
    ASSERT_TRUE(reused.value->comment().has_value());

    // Spaces are not trimmed before the lookup: " work " does not match "Work" and gets a tag of
    // its own.
    const auto spaced = finish(intents.start(QStringLiteral(" work "), std::nullopt));
    ASSERT_TRUE(spaced.value);
    EXPECT_NE(spaced.value->tagId(), work.id());
    QStringList names;
    for (const Tag& tag : tags())
        names.append(tag.name());
    // "Work" and " work ": a third name would mean that the first start had created "work" instead
    // of reusing the tag.
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains(QStringLiteral(" work "))) << "the name keeps its spaces";
    // The second start leaves the first timer running; starting does not stop what already runs.
    EXPECT_EQ(running().size(), 2);
}

TEST_F(WidgetIntentServiceTest, StartWithoutOrWithAnEmptyNameIsUntaggedAndCreatesNoTag) {
    WidgetIntentService intents = service();
    // The second case is an optional that does hold a value, an empty name, and must end the same
    // way as no name at all.
    for (const std::optional<QString>& name : {std::optional<QString>(), std::optional<QString>(QString())}) {
        const auto started = finish(intents.start(name, std::nullopt));
        ASSERT_TRUE(started.value);
        EXPECT_FALSE(started.value->tagId().has_value());
    }
    EXPECT_TRUE(tags().isEmpty());
    EXPECT_TRUE(recentTagIds().isEmpty()) << "an untagged start leaves the recent tags alone";
}

TEST_F(WidgetIntentServiceTest, StartOnATagPutsItFirstInTheRecentTags) {
    QList<Tag> created;
    for (const char* name : {"A", "B", "C", "D", "E"})
        created.append(direct().createTag(QString::fromLatin1(name)));
    WidgetIntentService intents = service();
    // The explicit std::optional<QUuid> selects the overload that takes a tag id rather than a
    // name and a comment.
    for (const Tag& tag : created)
        ASSERT_TRUE(finish(intents.start(std::optional<QUuid>(tag.id()))).value);
    // The newest start comes first and four entries remain: after A, B, C, D, E the list is E, D,
    // C, B, and A has dropped out.
    EXPECT_EQ(recentTagIds(),
              (QList<QUuid>{created[4].id(), created[3].id(), created[2].id(), created[1].id()}));
}

TEST_F(WidgetIntentServiceTest, StartByIdDropsUnknownTagsAndKeepsIdsItCannotCheck) {
    const QUuid unknown = QUuid::createUuid();
    WidgetIntentService intents = service();
    // The tags can be read here and the id is not among them, so the timer starts untagged instead
    // of being refused.
    const auto untagged = finish(intents.start(std::optional<QUuid>(unknown)));
    ASSERT_TRUE(untagged.value);
    EXPECT_FALSE(untagged.value->tagId().has_value());

    // A tags document that exists but cannot be read.
    direct().createTag(QStringLiteral("Work"));
    {
        // The enclosing block closes the file at its end, which flushes the text to disk before
        // the next service reads it.
        QFile tagsFile(QDir(folder).filePath(QStringLiteral("tags.automerge")));
        ASSERT_TRUE(tagsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tagsFile.write("not an automerge document");
    }
    // With the tags unreadable nobody can tell whether the id exists, so it stays on the record,
    // unlike the same id above.
    const auto unverified = finish(service().start(std::optional<QUuid>(unknown)));
    ASSERT_TRUE(unverified.value) << unverified.error.value_or(QString()).toStdString();
    EXPECT_EQ(unverified.value->tagId(), unknown);

    // Any other failure to read the tags starts nothing.
    faults().failTagReads = true;
    const auto failed = finish(service().start(std::optional<QUuid>(unknown)));
    EXPECT_EQ(failed.error, QStringLiteral("The tags cannot be read right now"));
    // The untagged and the unverified start; the failed one added no timer.
    EXPECT_EQ(running().size(), 2);
}

TEST_F(WidgetIntentServiceTest, AStartPostsOnlyDataChanged) {
    NotificationLog log(notifications);
    ASSERT_TRUE(finish(service().start(std::optional<QUuid>())).value);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("dataChanged")});
}

// --- stopping ---

TEST_F(WidgetIntentServiceTest, StoppingATimerThatIsNotRunningChangesNothingAndSucceeds) {
    const TimeRecord ended = *direct().stopTimer(direct().startTimer(std::nullopt, std::nullopt));
    NotificationLog log(notifications);
    // One id belongs to a record that has already ended, the other to no record at all.
    for (const QUuid& id : {ended.id(), QUuid::createUuid()}) {
        const auto stopped = finish(service().stop(id));
        EXPECT_FALSE(stopped.error);
        // Two optionals are nested: the outer one says that the call succeeded, the inner one
        // would hold the stopped record and is empty when there was nothing to stop.
        ASSERT_TRUE(stopped.value.has_value());
        EXPECT_FALSE(stopped.value->has_value());
    }
    // One entry for each of the two calls, and no "stopping" or "stopped", since no timer was
    // affected.
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("dataChanged"), QStringLiteral("dataChanged")}));
}

TEST_F(WidgetIntentServiceTest, StopOneAnnouncesItAroundTheWrite) {
    const TimeRecord first = direct().startTimer(std::nullopt, std::nullopt);
    const TimeRecord second = direct().startTimer(std::nullopt, std::nullopt);
    NotificationLog log(notifications);
    // A list rather than a number, so that it also shows how often the announcement came.
    QList<int> runningWhenStopping;
    // The log is the context object, so the connection ends with it and the lambda cannot be
    // called after the locals it captures are gone for good.
    QObject::connect(&notifications, &NotificationCenter::timersStopping, &log,
                     [&](const QList<QUuid>&) { runningWhenStopping.append(int(running().size())); });

    const auto stopped = finish(service().stop(first.id()));

    ASSERT_TRUE(stopped.value && *stopped.value);
    EXPECT_TRUE((*stopped.value)->endTime().has_value());
    EXPECT_EQ(idsOf(running()), QList<QUuid>{second.id()});
    const QString id = NotificationLog::joined({first.id()});
    EXPECT_EQ(log.entries, (QStringList{"stopping:" + id, "stopped:" + id, QStringLiteral("dataChanged")}));
    EXPECT_EQ(runningWhenStopping, QList<int>{2}) << "announced before anything was written";
}

TEST_F(WidgetIntentServiceTest, StopAllWithNothingRunningReturnsZeroAndPostsOnlyDataChanged) {
    NotificationLog log(notifications);
    const auto stopped = finish(service().stopAll());
    // Zero is a value, not an error: having nothing to stop counts as success.
    EXPECT_EQ(stopped.value, 0);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("dataChanged")});
}

// A timer that cannot stop leaves the others to stop all the same; the error says how many stopped
// and names the one that runs on.
TEST_F(WidgetIntentServiceTest, PartialStopAllStopsTheOthersNamesTheFailedOneAndStillAsksForAReload) {
    QList<TimeRecord> started;
    for (int i = 0; i < 3; ++i)
        started.append(direct().startTimer(std::nullopt, std::nullopt));
    const QList<QUuid> order = idsOf(running());
    // The middle one of the three as running() lists them, so that, if the stops follow that
    // order, one comes before the failure and one after it.
    faults().failUpdatesOf.insert(order[1]);
    NotificationLog log(notifications);

    const auto stopped = finish(service().stopAll());

    ASSERT_TRUE(stopped.error);
    EXPECT_TRUE(
        stopped.error->startsWith(QStringLiteral("Stopped 2 timer(s). Could not stop “Untagged” (started ")))
        << stopped.error->toStdString();
    EXPECT_TRUE(stopped.error->endsWith(QStringLiteral("): The disk is full")))
        << stopped.error->toStdString();
    EXPECT_EQ(idsOf(running()), QList<QUuid>{order[1]}) << "only the timer that failed runs on";
    // All three ids, the failed one included: both notices carry the full list, so "stopped" does
    // not prove that each of these timers ended.
    const QString ids = NotificationLog::joined(order);
    // The reload request after a failure is what lets the application show the timers that still run.
    EXPECT_EQ(log.entries, (QStringList{"stopping:" + ids, "stopped:" + ids, QStringLiteral("dataChanged")}));
}

// A stop the store keeps for want of room is made: the stops after it are made too, and the answer
// says that they are not saved yet.
TEST_F(WidgetIntentServiceTest, AStopAllKeptForWantOfRoomStopsEveryTimer) {
    for (int i = 0; i < 3; ++i)
        direct().startTimer(std::nullopt, std::nullopt);
    const QList<QUuid> order = idsOf(running());
    // Unlike failUpdatesOf, this fault lets the stop take effect while still reporting a problem.
    faults().keepStopsOf.insert(order[0]);
    NotificationLog log(notifications);

    const auto stopped = finish(service().stopAll());

    // An error comes back although every timer stops, so a caller cannot read an error as
    // "something still runs".
    EXPECT_TRUE(stopped.error && stopped.error->contains(QStringLiteral("Not saved yet")))
        << stopped.error->toStdString();
    EXPECT_TRUE(running().isEmpty()) << running().size() << " still run";
    const QString ids = NotificationLog::joined(order);
    EXPECT_EQ(log.entries, (QStringList{"stopping:" + ids, "stopped:" + ids, QStringLiteral("dataChanged")}));
}

// --- the intents ---

TEST_F(WidgetIntentServiceTest, ShortcutIntentsAnswerWithTheirTexts) {
    const auto none = finish(StopTimerIntent{}.perform());
    EXPECT_EQ(none.value, QStringLiteral("No running timers"));

    const auto started = finish(StartTimerIntent{std::nullopt, std::nullopt}.perform());
    ASSERT_TRUE(started.value);
    const TimeRecord record = running().first();
    // The expected text uses the stored start time in UTC, not the clock, so a minute that passes
    // during the test does no harm.
    EXPECT_EQ(*started.value,
              QStringLiteral("Timer started at ") + record.startTime().toUTC().toString(u"HH:mm"));
    // The result is not looked at here; the count of 2 below depends on this start having worked.
    finish(StartTimerIntent{QStringLiteral("Work"), QStringLiteral("note")}.perform());

    EXPECT_EQ(finish(StopTimerIntent{}.perform()).value, QStringLiteral("Stopped 2 timer(s)"));
}

TEST_F(WidgetIntentServiceTest, WidgetIntentsDoNothingWithoutAPerformer) {
    // The premise of the test: with a shared host left in place, the intents below would act.
    ASSERT_EQ(WidgetIntentHost::shared(), nullptr);
    const TimeRecord timer = direct().startTimer(std::nullopt, std::nullopt);
    EXPECT_TRUE(finish(StartTimerFromWidgetIntent(std::optional<QUuid>()).perform()).succeeded);
    EXPECT_TRUE(finish(StopTimerFromWidgetIntent(timer.id()).perform()).succeeded);
    EXPECT_TRUE(finish(StopAllTimersFromWidgetIntent{}.perform()).succeeded);
    // Success above only means that nothing failed: the same single timer still runs, neither
    // joined by another nor stopped.
    EXPECT_EQ(idsOf(running()), QList<QUuid>{timer.id()});
}

TEST_F(WidgetIntentServiceTest, WidgetIntentsActThroughThePerformer) {
    WidgetIntentHost::setShared(std::make_shared<WidgetIntentService::Host>());
    const Tag work = direct().createTag(QStringLiteral("Work"));

    StartTimerFromWidgetIntent start;
    // The field holds text, so the id can be given in lower case, which the constructor taking a
    // QUuid would not allow.
    start.tagId = UuidText::format(work.id()).toLower();
    EXPECT_TRUE(finish(start.perform()).succeeded);
    ASSERT_EQ(running().size(), 1);
    EXPECT_EQ(running().first().tagId(), work.id()) << "lower-case identifiers parse too";

    EXPECT_TRUE(finish(StopTimerFromWidgetIntent().perform()).succeeded) << "the empty id stops nothing";
    EXPECT_EQ(running().size(), 1);

    EXPECT_TRUE(finish(StopTimerFromWidgetIntent(running().first().id()).perform()).succeeded);
    EXPECT_TRUE(running().isEmpty());

    EXPECT_TRUE(finish(StartTimerFromWidgetIntent(std::optional<QUuid>()).perform()).succeeded);
    EXPECT_FALSE(running().first().tagId().has_value());
    EXPECT_TRUE(finish(StopAllTimersFromWidgetIntent{}.perform()).succeeded);
    EXPECT_TRUE(running().isEmpty());
}

// --- the graph the running application shares with its commands ---

class SharedGraphTest : public IntentFolder {
protected:
    // Initialised while the fixture is constructed, before SetUp() runs, so the base class must
    // have set folder by then.
    ServiceGraph graph = ServiceGraph::forFolder(folder);
    // The lambdas capture this and read the members when called, so a test redirects later
    // commands by assigning to graph.
    WidgetIntentService::Factory kept = WidgetIntentService::throughGraph(
        [this] { return graph; }, notifications, [this] { return appGroup; });
};

TEST_F(SharedGraphTest, EveryCallActsThroughTheGraphGivenAtThatCall) {
    EXPECT_EQ(kept().services().storage, graph.storage);

    const QString other = root.filePath(QStringLiteral("Other"));
    QDir().mkpath(other);
    graph = ServiceGraph::forFolder(other);
    EXPECT_EQ(kept().services().storage, graph.storage);
    ASSERT_TRUE(finish(kept().start(std::optional<QString>(), std::nullopt)).value);
    EXPECT_TRUE(running().isEmpty()) << "the start went to the folder of the graph given now";
    // running() still looks at the first folder, so a separate service opened on the other one
    // confirms that the timer landed there.
    EXPECT_EQ(TimeTrackingService(std::make_shared<HybridStorageService>(other)).getRunningTimers().size(),
              1);
}

// The application's store notes its folder at its first read: a data folder that disappears after
// that, before any command, is not made anew by one; the command fails and says so.
TEST_F(SharedGraphTest, AFolderThatDisappearsAfterTheStoreSawItIsNotMadeAnew) {
    // Both calls work asynchronously; waiting for them makes sure that the store has read the
    // folder before it is removed.
    graph.storage->unreadableFiles().waitForFinished();
    graph.storage->run([](HybridStorageService& storage) { storage.loadTags(); }).waitForFinished();
    ASSERT_TRUE(QDir(folder).removeRecursively());

    const auto started = finish(kept().start(std::optional<QString>(), std::nullopt));
    EXPECT_FALSE(started.value);
    ASSERT_TRUE(started.error);
    EXPECT_TRUE(started.error->contains(QStringLiteral("cannot be found"))) << started.error->toStdString();
    // Checked on disk as well, because a start that reports an error could still have created the
    // folder on its way.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder was made anew";
}

// What the shared graph holds from one call is used in the next only while the files are those it
// read or wrote: whatever another writer did in between is seen.
TEST_F(SharedGraphTest, EachCallSeesWhatOtherWritersDidSinceThePreviousOne) {
    // Gives the shared graph something to hold: the tag "Work" and a record that is started and
    // then stopped.
    const auto first = finish(kept().start(QStringLiteral("Work"), std::nullopt));
    ASSERT_TRUE(first.value);
    ASSERT_EQ(finish(kept().stopAll()).value, 1);

    // Another process adds a tag and starts a timer: the shared graph's next start reuses that tag
    // by its name, and its next stop counts that timer.
    TimeTrackingService other = direct();
    const Tag home = other.createTag(QStringLiteral("Home"));
    const TimeRecord elsewhere = other.startTimer(first.value->tagId(), QStringLiteral("elsewhere"));
    // Lower case again: with an outdated view of the tags this would create "home" as a third tag
    // instead of finding "Home".
    const auto second = finish(kept().start(QStringLiteral("home"), std::nullopt));
    ASSERT_TRUE(second.value);
    EXPECT_EQ(second.value->tagId(), home.id());
    EXPECT_EQ(tags().size(), 2);

    // A timer another process stopped is not stopped again.
    ASSERT_TRUE(other.stopTimer(elsewhere));
    // Two timers were running, elsewhere and second; the other service ended the first of them, so
    // a count of 2 would come from outdated data.
    EXPECT_EQ(finish(kept().stopAll()).value, 1) << "only the timer still running is stopped";
    EXPECT_TRUE(running().isEmpty());
    const QList<TimeRecord> records = all();
    // The records are first, elsewhere and second: each was updated in place when it stopped, and
    // none was lost or doubled by the two writers.
    ASSERT_EQ(records.size(), 3);
    for (const TimeRecord& record : records)
        EXPECT_TRUE(record.endTime().has_value());
}

} // namespace
} // namespace quorva
