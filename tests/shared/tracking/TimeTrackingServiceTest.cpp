/*
 * Checks the tag, record, timer and image operations of the tracking service over three kinds of
 * storage: the real facade in a temporary folder, an in-memory back end that fails on request, and
 * a small disk that the test fills up. A test calls the service and then looks at what the storage
 * holds, so returned and stored values are checked separately. The service asks a callback for the
 * time, and the callback reads a fixture member, so a test moves time by assigning to it. Where
 * the kind or message of a failure matters, errorOf() turns whatever was thrown into a
 * ServiceError first.
 */
#include "shared/tracking/TimeTrackingService.h"

#include "TrackingTestSupport.h"
#include "shared/models/TagColorGenerator.h"
#include "shared/storage/HybridStorageService.h"
#include "shared/tracking/ServiceError.h"
#include "shared/utilities/UuidText.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace quorva;
using quorva::test::MemoryStorage;
using quorva::test::utc;

namespace {

// Runs the call and returns what it threw as a ServiceError, whatever the type of the exception,
// so failures from different back ends can be compared by kind and message.
template <typename Call> ServiceError errorOf(Call call) {
    // Translated as the executor translates it on the way to the main thread.
    try {
        call();
    } catch (...) {
        return ServiceError::fromException(std::current_exception());
    }
    // A call that throws nothing fails the test without ending it; the caller gets an error of
    // kind unknown to compare with.
    ADD_FAILURE() << "nothing was thrown";
    return ServiceError(ServiceError::Kind::unknown, {});
}

// The service over the real storage facade in a temporary folder, with a clock the test sets.
class TrackingOnFolder : public testing::Test {
protected:
    // The folder comes first, then the clock and the storage, because the members after them are
    // built from them in this order.
    QTemporaryDir dir;
    QDateTime clock = utc(2025, 3, 7, 9, 0);
    std::shared_ptr<HybridStorageService> storage =
        std::make_shared<HybridStorageService>(dir.path(), QTimeZone::utc());
    // The callback captures the fixture, not a copy of the time, so a new value of clock counts
    // from the next call on.
    TimeTrackingService service{storage, [this] { return clock; }, QTimeZone::utc()};

    // The year and month are fixed to match the start times of the records the image tests use.
    QString imagePath(const TimeRecord&, const QString& name) const {
        return dir.filePath(QStringLiteral("records/2025/03/") + name);
    }
};

// The same service over the in-memory back end, where failures can be ordered.
class TrackingOnMemory : public testing::Test {
protected:
    // This back end keeps its contents in plain members, logs the operations called on it in
    // calls, and fails the operations named in failing.
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    QDateTime clock = utc(2025, 3, 7, 9, 0);
    TimeTrackingService service{storage, [this] { return clock; }, QTimeZone::utc()};

    // Puts the record and its image bytes straight into the back end, without going through the
    // service.
    TimeRecord recordWithImages(const QStringList& images) {
        TimeRecord record(QUuid::createUuid(), utc(2025, 3, 7, 8), utc(2025, 3, 7, 9), std::nullopt,
                          std::nullopt, images, {});
        storage->records.append(record);
        for (const QString& image : images)
            storage->images.insert(MemoryStorage::key(image, record), "bytes");
        // Clears the log so that a test comparing it sees just the calls made after this point.
        storage->calls.clear();
        return record;
    }
};

} // namespace

TEST_F(TrackingOnFolder, TagNamesAreValidatedButStoredAsTyped) {
    const QString empty = QStringLiteral("Tag name cannot be empty");
    const QString control = QStringLiteral("Tag name cannot contain control characters");
    // Without a refusal the name must be accepted; otherwise the refusal is the expected message,
    // and it also decides which error kind is expected.
    struct Case {
        QString name;
        std::optional<QString> refusal;
    };
    // A name with nothing visible in it counts as empty even if it holds a control character, as
    // the lone line break and the lone null character show. The control character message applies
    // once visible text remains, as in "Deep\nwork".
    const Case cases[] = {
        {"", empty},
        {"   ", empty},
        {" \t ", empty},
        {"\n", empty},
        {QString(QChar(0)), empty},
        {QString::fromUtf8("\u200B\u200D\u2060\uFEFF"), empty}, // zero-width characters only
        {QString::fromUtf8("\u00A0\u3000"), empty},             // no-break and ideographic spaces
        {QStringLiteral("Work") + QChar(0) + QStringLiteral("x"), control},
        {"Deep\nwork", control},
        {"Tab\there", control},
        {"  Deep work  ", std::nullopt},
        {QString::fromUtf8("\u200BWork"), std::nullopt},
        {QString::fromUtf8("\U0001F469\u200D\U0001F4BB"),
         std::nullopt}, // an emoji joined by a zero-width joiner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Accepted names pile up in the same storage from case to case, so a refusal is measured
        // against the count before it, not against zero.
        const qsizetype before = storage->loadTags().size();
        if (c.refusal) {
            // Both ways of making a tag must refuse the name alike and leave the tag list as it
            // was.
            for (const auto& attempt : std::initializer_list<std::function<void()>>{
                     [&] { service.createTag(c.name); }, [&] { service.getOrCreateTag(c.name); }}) {
                const ServiceError error = errorOf(attempt);
                EXPECT_EQ(error.kind(), *c.refusal == empty ? ServiceError::Kind::emptyTagName
                                                            : ServiceError::Kind::invalidTagName);
                EXPECT_EQ(error.message(), *c.refusal);
                EXPECT_EQ(storage->loadTags().size(), before);
            }
        } else {
            // The check ignores outer spaces, but the name is kept with them: "  Deep work  "
            // comes back and is stored with its two spaces on either side.
            const Tag created = service.createTag(c.name);
            EXPECT_EQ(created.name(), c.name);
            const QList<Tag> stored = storage->loadTags();
            EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const Tag& tag) {
                return tag.id() == created.id() && tag.name() == c.name;
            }));
        }
    }
}

TEST_F(TrackingOnFolder, CreatingAnExistingNameAddsASecondTagWithTheListsDisplayColour) {
    const Tag first = service.createTag("Work");
    const Tag second = service.createTag("Work");
    EXPECT_NE(first.id(), second.id());
    const QList<Tag> stored = storage->loadTags();
    ASSERT_EQ(stored.size(), 2);
    // The storage may list the two tags in either order, so the position of the second is found by
    // its identifier.
    const qsizetype index = stored[0].id() == second.id() ? 0 : 1;
    EXPECT_EQ(stored[index].id(), second.id());
    // The returned colour is the one worked out over the whole stored list, in which the second
    // "Work" stands next to the first.
    EXPECT_EQ(second.color(), TagColorGenerator::colored(stored)[index].color());
}

TEST_F(TrackingOnFolder, GetOrCreateMatchesAnyLetterCaseIncludingArchivedTags) {
    const Tag work = service.createTag("Work");
    service.archiveTag(work);
    // The match returns the archived tag as it is: it is neither brought back from the archive nor
    // doubled by a new one.
    const Tag found = service.getOrCreateTag("WORK");
    EXPECT_EQ(found.id(), work.id());
    EXPECT_TRUE(found.isArchived());
    EXPECT_EQ(storage->loadTags().size(), 1);

    // A name without a match takes the creating path, and the colour returned must be the one
    // getAllTags() shows for that tag.
    const Tag created = service.getOrCreateTag("Reading");
    EXPECT_EQ(storage->loadTags().size(), 2);
    const QList<Tag> all = service.getAllTags();
    const auto stored =
        std::find_if(all.begin(), all.end(), [&](const Tag& tag) { return tag.id() == created.id(); });
    ASSERT_NE(stored, all.end());
    EXPECT_EQ(stored->color(), created.color());
}

TEST_F(TrackingOnFolder, TagUpdatesReplaceTheWholeTagAndIgnoreUnknownIdentifiers) {
    Tag work = service.createTag("Work");
    work.setName("Client work");
    work.setColor("#123456");
    service.updateTag(work);
    EXPECT_EQ(storage->loadTags(), QList<Tag>{work});

    // An identifier that is not stored causes no error, and the tag is not added either.
    service.updateTag(Tag(QUuid::createUuid(), "Ghost", "#000000", clock, false));
    EXPECT_EQ(storage->loadTags(), QList<Tag>{work});

    service.unarchiveTag(work);
    service.archiveTag(work);
    EXPECT_TRUE(storage->loadTags()[0].isArchived());
    // Archiving checks the name of the tag it is handed, so a blank name is refused here and the
    // stored name survives.
    Tag blank = work;
    blank.setName(" ");
    EXPECT_EQ(errorOf([&] { service.archiveTag(blank); }).kind(), ServiceError::Kind::emptyTagName);
    EXPECT_EQ(storage->loadTags()[0].name(), QString("Client work"));
}

TEST_F(TrackingOnFolder, DeletingATagLeavesItsRecordsPointingAtIt) {
    const Tag work = service.createTag("Work");
    const TimeRecord record = service.startTimer(work.id(), QString("notes"));
    // Deleting does not reach into the records: they keep the identifier, so code that reads a
    // record must cope with a tag that no longer exists.
    service.deleteTag(work);
    EXPECT_TRUE(storage->loadTags().isEmpty());
    EXPECT_EQ(storage->loadAllRecords().at(0).tagId(), std::optional<QUuid>(work.id()));
    EXPECT_EQ(storage->loadAllRecords().at(0).id(), record.id());
}

TEST_F(TrackingOnFolder, TimersStartNowAndStopNowKeepingAnEndAlreadyStored) {
    const TimeRecord started = service.startTimer(std::nullopt, std::nullopt);
    EXPECT_EQ(started.startTime(), clock);
    EXPECT_TRUE(started.isRunning());
    EXPECT_EQ(service.getRunningTimers(), QList<TimeRecord>{started});

    clock = clock.addSecs(90);
    const std::optional<TimeRecord> stopped = service.stopTimer(started);
    ASSERT_TRUE(stopped);
    // Kept apart because the clock moves on below: the end is 09:01:30, and the later stops happen
    // at 09:02:30.
    const QDateTime end = clock;
    EXPECT_EQ(stopped->endTime(), std::optional<QDateTime>(end));
    EXPECT_TRUE(service.getRunningTimers().isEmpty());

    // A second stop, from a copy still showing the timer running or from the stopped record, finds
    // it ended: the end stays and nothing counts as stopped.
    clock = clock.addSecs(60);
    for (const TimeRecord& copy : {started, *stopped}) {
        EXPECT_EQ(service.stopTimer(copy), std::nullopt);
        EXPECT_EQ(storage->loadAllRecords().at(0).endTime(), std::optional<QDateTime>(end));
    }

    // Nor does stopping bring back a timer deleted meanwhile.
    const TimeRecord deleted = service.startTimer(std::nullopt, std::nullopt);
    service.deleteRecord(deleted);
    EXPECT_EQ(service.stopTimer(deleted), std::nullopt);
    // What is left is the first timer; the deleted one has not been written again by the stop.
    EXPECT_EQ(storage->loadAllRecords().size(), 1);
}

// Many stop-alls at once, each by a program of its own on the same folder (a shortcut pressed on two
// machines, a script run twice), all of them having read every timer as running before any writes:
// each timer is still ended once, keeps the end written first, and is counted by one stop-all only.
TEST_F(TrackingOnFolder, ManyStopAllsAtOnceEndEachTimerOnceAndCountItOnce) {
    // Three timers and twelve stop-alls make 36 attempts to stop, of which exactly three may
    // succeed.
    constexpr int timers = 3;
    constexpr int stopAlls = 12;
    for (int i = 0; i < timers; ++i)
        service.startTimer(std::nullopt, std::nullopt);
    const QDateTime stopped = clock.addSecs(60);
    // Holds each thread until all twelve have read the running timers, so every one of them goes
    // on to stop timers from a copy that shows them running.
    std::barrier allRead(stopAlls);
    // Each thread writes only the element with its own index, and the vectors keep their size
    // while the threads run, so no lock is needed.
    std::vector<int> read(stopAlls, 0);
    std::vector<int> counted(stopAlls, 0);
    std::vector<std::string> failures(stopAlls);
    std::vector<std::thread> programs;
    for (int i = 0; i < stopAlls; ++i) {
        programs.emplace_back([&, i] {
            // Each program has a storage of its own on the folder and a clock of its own: program
            // 0 stops at 09:01:00, program 11 at 09:01:11. Different ends make an end that was
            // overwritten visible.
            TimeTrackingService own{std::make_shared<HybridStorageService>(dir.path(), QTimeZone::utc()),
                                    [&stopped, i] { return stopped.addSecs(i); }, QTimeZone::utc()};
            QList<TimeRecord> running;
            // A failure to read is caught here so that the thread still reaches the barrier; if it
            // left early, the others would wait there forever.
            try {
                running = own.getRunningTimers();
            } catch (const std::exception& error) {
                failures[i] = error.what();
            }
            read[i] = int(running.size());
            allRead.arrive_and_wait();
            // An exception that left the thread function would end the whole test process, so its
            // text is kept and checked after the join.
            try {
                for (const TimeRecord& timer : running)
                    if (own.stopTimer(timer))
                        ++counted[i];
            } catch (const std::exception& error) {
                failures[i] = error.what();
            }
        });
    }
    // The results may be read only after all threads have ended.
    for (std::thread& program : programs)
        program.join();
    for (int i = 0; i < stopAlls; ++i) {
        EXPECT_EQ(failures[i], std::string()) << "stop-all " << i;
        ASSERT_EQ(read[i], timers) << "stop-all " << i << " did not see every timer running";
    }
    // Which program ends which timer is open, so only the sum is fixed: three, one for each timer.
    EXPECT_EQ(std::accumulate(counted.begin(), counted.end(), 0), timers);

    // A new facade on the folder, which has to find the result in the files as another program
    // would.
    HybridStorageService reader{dir.path(), QTimeZone::utc()};
    const QList<TimeRecord> ended = reader.loadAllRecords();
    ASSERT_EQ(ended.size(), timers);
    QHash<QUuid, QDateTime> ends;
    for (const TimeRecord& record : ended) {
        ASSERT_TRUE(record.endTime());
        // The end must come from one of the twelve clocks, so it lies from 09:01:00 up to, but not
        // including, 09:01:12.
        EXPECT_GE(*record.endTime(), stopped);
        EXPECT_LT(*record.endTime(), stopped.addSecs(stopAlls));
        ends.insert(record.id(), *record.endTime());
    }
    // A later stop, from a copy still showing a timer running, changes no end.
    clock = stopped.addSecs(600);
    for (const TimeRecord& record : ended) {
        TimeRecord stale = record;
        // With the end taken out, the copy gives no sign that the timer has ended; the service has
        // to learn that from the storage.
        stale.setEndTime(std::nullopt);
        EXPECT_EQ(service.stopTimer(stale), std::nullopt);
    }
    for (const TimeRecord& record : reader.loadAllRecords())
        EXPECT_EQ(record.endTime(), std::optional<QDateTime>(ends.value(record.id())));
}

// A running timer's start may be moved later than now in the editor; stopping it then must not store
// an end before the start.
TEST_F(TrackingOnFolder, StoppingATimerThatStartsInTheFutureIsRefused) {
    TimeRecord timer = service.startTimer(std::nullopt, std::nullopt);
    // The timer now starts at 09:10 while the clock still says 09:00.
    timer.setStartTime(clock.addSecs(600));
    service.updateRecord(timer);

    const ServiceError error = errorOf([&] { service.stopTimer(timer); });
    EXPECT_EQ(error.kind(), ServiceError::Kind::endTimeBeforeStartTime);
    // The service passes on the message of the record error for exactly these two times, the start
    // at 09:10 and the attempted end at 09:00.
    EXPECT_EQ(error.message(), TimeRecordError::endTimeBeforeStartTime(timer.startTime(), clock).message());
    EXPECT_TRUE(storage->loadAllRecords().at(0).isRunning());

    // At 09:10 the end equals the start, and stopping accepts that, although updateRecord() and
    // createManualRecord() refuse a record whose end equals its start.
    clock = timer.startTime();
    EXPECT_EQ(service.stopTimer(timer)->endTime(), std::optional<QDateTime>(timer.startTime()));
}

TEST_F(TrackingOnFolder, RecordWritesCheckTheTimeRange) {
    // The stored record runs from 08:00 to 09:00; the cases below change the end of a copy and
    // leave the start at 08:00.
    TimeRecord record = service.createManualRecord(utc(2025, 3, 6, 8), utc(2025, 3, 6, 9), std::nullopt,
                                                   QString("standup"), {{"source", "manual"}});
    struct Case {
        const char* label;
        std::optional<QDateTime> end;
        bool refused;
    } cases[] = {{"end equal to start", utc(2025, 3, 6, 8), true},
                 {"end before start", utc(2025, 3, 6, 7), true},
                 {"no end", std::nullopt, false},
                 {"end after start", utc(2025, 3, 6, 10), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TimeRecord edited = record;
        edited.setEndTime(c.end);
        if (c.refused) {
            // Updating and restoring are separate ways to write a record, and both must check the
            // range.
            EXPECT_EQ(errorOf([&] { service.updateRecord(edited); }).kind(),
                      ServiceError::Kind::endTimeBeforeStartTime);
            EXPECT_EQ(errorOf([&] { service.restoreRecord(edited); }).kind(),
                      ServiceError::Kind::endTimeBeforeStartTime);
            // Both refused cases run before an accepted one, so the stored end is still the
            // original 09:00 here.
            EXPECT_NE(storage->loadAllRecords().at(0).endTime(), c.end);
        } else {
            service.updateRecord(edited);
            EXPECT_EQ(storage->loadAllRecords().at(0).endTime(), c.end);
        }
    }
    // Creating a record applies the same rule, and the refused one must not be stored: the count
    // below stays at one.
    EXPECT_EQ(errorOf([&] {
                  service.createManualRecord(utc(2025, 3, 6, 8), utc(2025, 3, 6, 8), std::nullopt,
                                             std::nullopt, {});
              }).kind(),
              ServiceError::Kind::endTimeBeforeStartTime);
    EXPECT_EQ(storage->loadAllRecords().size(), 1);
}

// A batch stops at the first record with an invalid time range, as storing them one by one would:
// the records before it are stored and counted, none after it.
TEST_F(TrackingOnFolder, RestoringManyStopsAtTheFirstInvalidRecord) {
    const auto record = [](const QDateTime& start, const QDateTime& end) {
        return TimeRecord(QUuid::createUuid(), start, end, std::nullopt, std::nullopt, {}, {});
    };
    // The third record is the invalid one, as it starts and ends at 08:00. The fourth is valid and
    // shows that nothing after the failure is stored. The second lies in another month than the
    // rest.
    const QList<TimeRecord> records{
        record(utc(2025, 3, 6, 8), utc(2025, 3, 6, 9)), record(utc(2025, 4, 6, 8), utc(2025, 4, 6, 9)),
        record(utc(2025, 3, 7, 8), utc(2025, 3, 7, 8)), record(utc(2025, 3, 8, 8), utc(2025, 3, 8, 9))};
    // Progress reports the number stored so far, so after the failure it still holds the last
    // count that was reached.
    qsizetype stored = 0;
    const auto progress = [&stored](qsizetype count) { stored = count; };

    EXPECT_EQ(errorOf([&] { service.restoreRecords(records, progress); }).kind(),
              ServiceError::Kind::endTimeBeforeStartTime);
    EXPECT_EQ(stored, 2);
    QList<TimeRecord> onDisk = storage->loadAllRecords();
    // The order in which the records are loaded is not part of the check, so they are sorted by
    // start time before the comparison.
    std::sort(onDisk.begin(), onDisk.end(),
              [](const TimeRecord& a, const TimeRecord& b) { return a.startTime() < b.startTime(); });
    EXPECT_EQ(onDisk, records.first(2));

    // Leaves just the fourth record. The count begins anew with each batch, so it ends at 1 while
    // the storage now holds three records.
    service.restoreRecords(records.sliced(3), progress);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(storage->loadAllRecords().size(), 3);
}

TEST_F(TrackingOnFolder, SoftDeletionKeepsImagesForUndoUntilTheyArePurged) {
    TimeRecord record =
        service.createManualRecord(utc(2025, 3, 7, 8), utc(2025, 3, 7, 9), std::nullopt, std::nullopt, {});
    // The call returns the record with the new image listed in it, and the next steps work from
    // that returned copy.
    record = service.addImage("first", record, "jpg");
    record = service.addImage("second", record, "jpg");
    ASSERT_EQ(record.images().size(), 2);

    // With true as the second argument the record goes but its image files stay, so an undo has
    // something to point at.
    service.deleteRecord(record, true);
    EXPECT_TRUE(storage->loadAllRecords().isEmpty());
    for (const QString& image : record.images())
        EXPECT_TRUE(QFile::exists(imagePath(record, image))) << image.toStdString();

    // Restoring writes the record alone; the images can be loaded again because their files were
    // never removed.
    service.restoreRecord(record);
    EXPECT_EQ(storage->loadAllRecords(), QList<TimeRecord>{record});
    EXPECT_EQ(storage->loadImage(record.images()[1], record), QByteArray("second"));

    service.deleteRecord(record, true);
    // The record is no longer stored, so the names of the files to delete come from the copy the
    // caller has kept.
    service.purgeImages(record);
    for (const QString& image : record.images())
        EXPECT_FALSE(QFile::exists(imagePath(record, image))) << image.toStdString();
}

TEST_F(TrackingOnFolder, EachImageGetsAFileNamedAfterItsRecord) {
    TimeRecord record = service.startTimer(std::nullopt, std::nullopt);
    // The same bytes are added twice on purpose: equal content must still give two separate files.
    record = service.addImage("same", record, "jpg");
    record = service.addImage("same", record, "JPEG");
    ASSERT_EQ(record.images().size(), 2);
    EXPECT_NE(record.images()[0], record.images()[1]);
    const QString prefix = UuidText::format(record.id()) + u'_';
    EXPECT_TRUE(record.images()[0].startsWith(prefix) && record.images()[0].endsWith(".jpg"));
    // The extension is kept as it was given, in its own letter case.
    EXPECT_TRUE(record.images()[1].startsWith(prefix) && record.images()[1].endsWith(".JPEG"));
    EXPECT_EQ(storage->loadAllRecords().at(0).images(), record.images());

    // The removal returns a shorter copy and leaves the given record as it was, so that record can
    // still name the deleted file below.
    const TimeRecord shorter = service.removeImage(0, record);
    EXPECT_EQ(shorter.images(), QStringList{record.images()[1]});
    EXPECT_FALSE(QFile::exists(imagePath(record, record.images()[0])));
}

TEST_F(TrackingOnFolder, ErrorsOfTheStorageArriveWithTheirOwnMessage) {
    // The broken file is written before the service has touched any tags, so the first read meets
    // it.
    QFile tags(dir.filePath("tags.automerge"));
    ASSERT_TRUE(tags.open(QIODevice::WriteOnly));
    tags.write("not an automerge document");
    tags.close();
    const ServiceError error = errorOf([&] { service.getAllTags(); });
    // The error keeps the specific kind from the storage and names the file, instead of turning
    // into an unknown error.
    EXPECT_EQ(error.kind(), ServiceError::Kind::tagsFileUnreadable);
    EXPECT_TRUE(error.message().contains("tags.automerge")) << error.message().toStdString();
}

// Up to the last millisecond of the day: a record that starts at the next midnight is tomorrow's.
TEST_F(TrackingOnMemory, TodayIsTheWholeCalendarDayAcrossClockChanges) {
    // The day runs from from up to, but not including, to. On 30 March midnight in Berlin is 23:00
    // UTC of the day before, and the next midnight is 22:00 UTC, so the query must end at
    // 21:59:59.999.
    struct Case {
        QDateTime now;
        QDateTime from;
        QDateTime to;
    } cases[] = {
        // 23 hours: clocks go forward in Berlin on 30 March 2025.
        {utc(2025, 3, 30, 12), utc(2025, 3, 29, 23), utc(2025, 3, 30, 22)},
        // 25 hours: and back on 26 October.
        {utc(2025, 10, 26, 12), utc(2025, 10, 25, 22), utc(2025, 10, 26, 23)},
    };
    for (const Case& c : cases) {
        // A service of its own, since the one of the fixture counts its days in UTC.
        TimeTrackingService berlin(
            storage, [&] { return c.now; }, QTimeZone("Europe/Berlin"));
        storage->calls.clear();
        berlin.getTodayRecords();
        // The whole log is compared, so the day must be fetched with exactly one query and these
        // two bounds.
        EXPECT_EQ(storage->calls,
                  QStringList{QStringLiteral("loadRecords %1 %2")
                                  .arg(c.from.toUTC().toString(Qt::ISODateWithMs),
                                       c.to.addMSecs(-1).toUTC().toString(Qt::ISODateWithMs))});
    }
}

// Another writer deletes the new tag between its write and the read-back: the tag was created all
// the same, so the caller gets it rather than a complaint about its name.
TEST_F(TrackingOnMemory, ACreatedTagRemovedBeforeTheReadBackIsStillReturned) {
    // Runs after the tag list has been changed, so the new tag is gone before the service reads
    // the list again.
    storage->afterMutate = [this] { storage->tags.clear(); };
    const Tag created = service.createTag("Focus");
    EXPECT_EQ(created.name(), QString("Focus"));
    // With no stored list to colour from, the tag gets the colour its name has when there are no
    // other tags.
    EXPECT_EQ(created.color(), TagColorGenerator::color("Focus", {}));
    EXPECT_FALSE(created.isArchived());

    // The hook is still set and the list is empty, so this call also creates the tag and loses it
    // before the read-back.
    const Tag fetched = service.getOrCreateTag("Focus");
    EXPECT_EQ(fetched.name(), QString("Focus"));
}

TEST_F(TrackingOnMemory, AnImageWhoseRecordCannotBeUpdatedIsRemovedAgain) {
    const TimeRecord record = recordWithImages({});
    // The named operation throws from here on, with its name and "failed" as the message.
    storage->failing.insert("updateRecord");
    EXPECT_EQ(errorOf([&] { service.addImage("bytes", record, "jpg"); }).message(),
              QString("updateRecord failed"));
    // The image is written before the record, so when the record cannot be updated the image has
    // to be taken out again, or a file would remain that no record lists.
    EXPECT_TRUE(storage->images.isEmpty());
    EXPECT_TRUE(storage->records.at(0).images().isEmpty());

    // A failing clean-up does not hide the update's error.
    storage->failing.insert("deleteImage");
    EXPECT_EQ(errorOf([&] { service.addImage("bytes", record, "jpg"); }).message(),
              QString("updateRecord failed"));
}

TEST_F(TrackingOnMemory, RemovingAnImageNeverLeavesAReferenceToAMissingFile) {
    const TimeRecord record = recordWithImages({"a.jpg", "b.jpg"});
    // With two images the valid positions are 0 and 1. The number 2 is the first one past the end,
    // and a position outside the range returns the record unchanged without calling the storage.
    for (const qsizetype index : {qsizetype(5), qsizetype(2), qsizetype(-1)}) {
        EXPECT_EQ(service.removeImage(index, record), record);
        EXPECT_TRUE(storage->calls.isEmpty());
    }

    storage->failing.insert("deleteImage");
    const TimeRecord updated = service.removeImage(0, record);
    EXPECT_EQ(updated.images(), QStringList{"b.jpg"});
    EXPECT_EQ(storage->records.at(0).images(), QStringList{"b.jpg"});
    // This order is the point: the reference goes first, the file second. If the deletion fails, a
    // file without a reference remains, which does less harm than a reference without a file.
    EXPECT_EQ(storage->calls, (QStringList{"updateRecord", "deleteImage a.jpg"}));

    // The assignment replaces the whole set, so deleting would work again. The failed update must
    // stop the removal before it reaches the file, and b.jpg has to be there still.
    storage->failing = {"updateRecord"};
    EXPECT_THROW(service.removeImage(0, updated), std::runtime_error);
    EXPECT_TRUE(storage->images.contains(MemoryStorage::key("b.jpg", record)));
}

TEST_F(TrackingOnMemory, PurgingGoesOnPastFilesThatCannotBeDeleted) {
    const TimeRecord record = recordWithImages({"a.jpg", "b.jpg"});
    storage->failing.insert("deleteImage");
    service.purgeImages(record);
    // A failing deletion is logged too, so the log shows that the second file was tried after the
    // first had failed.
    EXPECT_EQ(storage->calls, (QStringList{"deleteImage a.jpg", "deleteImage b.jpg"}));
    storage->calls.clear();
    service.purgeImages(recordWithImages({}));
    EXPECT_TRUE(storage->calls.isEmpty());
}

// An import creates many tags at once: one write of the tag list, each tag stored with the colour
// it gets when created alone after the ones before it, and shown with the list's display colour.
TEST_F(TrackingOnFolder, ManyTagsAreCreatedInOneWriteAsOneByOneWould) {
    // "Work" and "work" are both in the list because createTags() makes a tag for each name and
    // does not look for one that matches.
    const QStringList names = {"Client A", "Client B", "Work", "work", "Deep work", "Reading", "Errands"};
    service.createTag("Existing");
    const QList<Tag> created = service.createTags(names);

    // A second folder, filled with the same names one call at a time, provides the colours to
    // compare with.
    QTemporaryDir otherDir;
    auto otherStorage = std::make_shared<HybridStorageService>(otherDir.path(), QTimeZone::utc());
    TimeTrackingService oneByOne{otherStorage, [this] { return clock; }, QTimeZone::utc()};
    oneByOne.createTag("Existing");
    for (const QString& name : names)
        oneByOne.createTag(name);

    // The store keeps its own order: the tags are compared by name.
    const auto byName = [](const QList<Tag>& tags) {
        QHash<QString, Tag> map;
        for (const Tag& tag : tags)
            map.insert(tag.name(), tag);
        return map;
    };
    const QList<Tag> stored = storage->loadTags();
    const QHash<QString, Tag> storedByName = byName(stored);
    const QHash<QString, Tag> oneByOneByName = byName(otherStorage->loadTags());
    const QHash<QString, Tag> shownByName = byName(TagColorGenerator::colored(stored));
    ASSERT_EQ(stored.size(), names.size() + 1);
    // The map would lose entries if two tags had the same name, so equal sizes show that the
    // comparison by name covers all eight.
    ASSERT_EQ(oneByOneByName.size(), stored.size());
    ASSERT_EQ(created.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(created[i].name(), names[i]);
        const auto tag = storedByName.constFind(names[i]);
        const auto alone = oneByOneByName.constFind(names[i]);
        const auto shown = shownByName.constFind(names[i]);
        ASSERT_NE(tag, storedByName.cend());
        ASSERT_NE(alone, oneByOneByName.cend());
        ASSERT_NE(shown, shownByName.cend());
        EXPECT_EQ(tag->id(), created[i].id());
        // Two colours are checked: the stored one must match the tag created alone, while the
        // returned one must match what the list displays.
        EXPECT_EQ(tag->color(), alone->color());
        EXPECT_EQ(created[i].color(), shown->color());
        EXPECT_EQ(tag->createdAt(), clock);
    }
}

// An import's tags: a name stored already, in any case, or met earlier in the list takes that tag;
// the others are created in one write, coloured and stored as getOrCreateTag would one by one.
TEST_F(TrackingOnFolder, ManyNamesFindTheirTagsOrCreateThemInOneWrite) {
    const Tag existing = service.createTag("Work");
    const Tag archived = service.createTag("Old client");
    service.archiveTag(archived);
    // "work" and "old client" match tags stored before, and "GARDEN" matches the "Garden" earlier
    // in this list. Four names are new, which makes six tags together with the two already stored.
    const QStringList names = {"Garden", "work", "Reading", "GARDEN", "old client", "Client 10", "Client 9"};
    const QList<Tag> settled = service.getOrCreateTags(names);

    QTemporaryDir otherDir;
    auto otherStorage = std::make_shared<HybridStorageService>(otherDir.path(), QTimeZone::utc());
    // Starts from the same two tags, one of them archived, so the single calls and the batch work
    // from equal lists.
    TimeTrackingService oneByOne{otherStorage, [this] { return clock; }, QTimeZone::utc()};
    oneByOne.createTag("Work");
    oneByOne.archiveTag(oneByOne.createTag("Old client"));
    QList<Tag> alone;
    for (const QString& name : names)
        alone.append(oneByOne.getOrCreateTag(name));

    ASSERT_EQ(settled.size(), names.size());
    // A name that matches comes back in its stored spelling, not as it was asked for: "GARDEN"
    // gives "Garden".
    const QStringList expectedNames = {"Garden",     "Work",      "Reading", "Garden",
                                       "Old client", "Client 10", "Client 9"};
    const QList<Tag> stored = storage->loadTags();
    ASSERT_EQ(stored.size(), 6) << "Garden, Reading and the two clients are new";
    QHash<QUuid, Tag> storedById;
    for (const Tag& tag : stored)
        storedById.insert(tag.id(), tag);
    const QList<Tag> shown = service.getAllTags();
    const QList<Tag> shownOneByOne = oneByOne.getAllTags();
    // The result has one tag for each name asked for, in the same order and with repeats, so the
    // positions can be compared directly.
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(settled[i].name(), expectedNames[i]);
        EXPECT_EQ(alone[i].name(), expectedNames[i]);
        EXPECT_EQ(settled[i].color(), findByName(shownOneByOne, expectedNames[i])->color())
            << "the colour the list shows";
        const auto kept = storedById.constFind(settled[i].id());
        ASSERT_NE(kept, storedById.cend());
        EXPECT_EQ(kept->color(), findByName(otherStorage->loadTags(), expectedNames[i])->color())
            << "the colour stored with it";
        EXPECT_EQ(settled[i].color(), findByName(shown, expectedNames[i])->color());
    }
    EXPECT_EQ(settled[1].id(), existing.id());
    EXPECT_EQ(settled[4].id(), archived.id());
    // The repeated name must share the tag that this same call has just created, not get a second
    // one.
    EXPECT_EQ(settled[3].id(), settled[0].id());
    EXPECT_EQ(storedById.value(settled[0].id(), existing).createdAt(), clock);
}

TEST_F(TrackingOnMemory, ManyNamesAreOneWriteOrNone) {
    // Three names but two tags, because "client a" matches the first name of the same list.
    service.getOrCreateTags({"Client A", "client a", "Client B"});
    EXPECT_EQ(storage->calls.count("mutateTags"), 1);
    EXPECT_EQ(storage->loadTags().size(), 2);
    // The log is not cleared in between, so a count that is still 1 means that this call wrote
    // nothing.
    service.getOrCreateTags({"CLIENT B", "Client A"});
    EXPECT_EQ(storage->calls.count("mutateTags"), 1) << "names all stored need no write";

    // The valid "Client D" comes before the bad name and must not be stored either, so the names
    // are all checked before the write.
    const ServiceError refused = errorOf([&] { service.getOrCreateTags({"Client D", "Bad\nname"}); });
    EXPECT_EQ(refused.kind(), ServiceError::Kind::invalidTagName);
    storage->failing.insert("mutateTags");
    errorOf([&] { service.getOrCreateTags({"Client F", "Client G"}); });
    EXPECT_EQ(storage->loadTags().size(), 2) << "nothing of a refused or failed batch is stored";
    // Writing the tag list still fails at this point, so getting an empty answer without an error
    // shows that an empty list causes no write.
    EXPECT_TRUE(service.getOrCreateTags({}).isEmpty());
}

TEST_F(TrackingOnMemory, ManyTagsAreAllOrNothing) {
    service.createTags({"Client A", "Client B", "Client C"});
    EXPECT_EQ(storage->calls.count("mutateTags"), 1);
    EXPECT_EQ(storage->loadTags().size(), 3);

    // The bad name stands between two valid ones, and neither of them may be stored.
    const ServiceError refused = errorOf([&] { service.createTags({"Client D", "Bad\nname", "Client E"}); });
    EXPECT_EQ(refused.kind(), ServiceError::Kind::invalidTagName);
    storage->failing.insert("mutateTags");
    errorOf([&] { service.createTags({"Client F", "Client G"}); });
    EXPECT_EQ(storage->loadTags().size(), 3) << "nothing of a refused or failed batch is stored";
    // Writes are still failing, so this passes only if an empty list is answered without a write.
    EXPECT_TRUE(service.createTags({}).isEmpty());
}

namespace {

// The service over the real facade on a small disk of its own, which the test fills as a user's
// disk fills.
class TrackingOnAFullDisk : public testing::Test {
protected:
    QTemporaryDir root;
    QString folder = root.filePath("disk");
    // Comes before the storage so that the disk is in place when the storage opens the folder, and
    // outlives the storage at the end.
    quorva::test::SmallDisk disk{folder};
    QDateTime clock = utc(2025, 3, 7, 9, 0);
    std::shared_ptr<HybridStorageService> storage =
        std::make_shared<HybridStorageService>(folder, QTimeZone::utc());
    TimeTrackingService service{storage, [this] { return clock; }, QTimeZone::utc()};

    void SetUp() override {
        // Without the right to mount, these tests are skipped, not failed.
        if (!disk.isMounted())
            GTEST_SKIP() << "a file system of its own needs the right to mount one";
    }

    // What another process reads once the room is back and the service's store has written.
    TimeTrackingService afterRoomIsBack() {
        // Room has to be made first, as the changes held back can reach the disk only then. The
        // returned service has a storage of its own, so it sees only what was really written.
        disk.makeRoom();
        storage->writeBackBeforeEnding();
        return TimeTrackingService(
            std::make_shared<HybridStorageService>(folder, QTimeZone::utc()), [this] { return clock; },
            QTimeZone::utc());
    }
};

} // namespace

// A tag made on a full disk is kept by the store and comes back with the notice, not as a failure:
// the timer started with it keeps it, and both reach the disk once there is room. Asked to throw,
// the same calls tell the notice as a change not saved yet.
TEST_F(TrackingOnAFullDisk, ANewTagKeptForWantOfRoomComesBackWithItsNotice) {
    using Settle = std::function<TimeTrackingService::SettledTags(TimeTrackingService&, const QString&)>;
    // The same steps run for both ways of getting a tag that report the notice in their result
    // instead of throwing it.
    const std::vector<std::pair<const char*, Settle>> ways{
        {"created", [](TimeTrackingService& s, const QString& name) { return s.createTagKeeping(name); }},
        {"found or created",
         [](TimeTrackingService& s, const QString& name) { return s.getOrCreateTagsKeeping({name}); }},
    };
    for (const auto& [way, settle] : ways) {
        SCOPED_TRACE(way);
        // Each round has its own tag name and comment. The folder is shared, so a repeated name
        // would match the tag of the first round and nothing would be created.
        const QString name = QStringLiteral("New ") + way;
        const QString comment = QStringLiteral("f1 ") + way;
        // Needed in each round, because the round before ended by making room.
        disk.fill();
        const TimeTrackingService::SettledTags settled = settle(service, name);
        ASSERT_EQ(settled.tags.size(), 1);
        EXPECT_EQ(settled.tags.first().name(), name);
        EXPECT_FALSE(settled.tags.first().color().isEmpty());
        // The tag and the notice come together: the caller can go on using the tag and still tell
        // the user that it is not saved yet.
        ASSERT_TRUE(settled.notSavedYet);
        EXPECT_TRUE(settled.notSavedYet->startsWith("No space left on device. Not saved yet"))
            << settled.notSavedYet->toStdString();
        // Starting a timer reports the same state by throwing. The timer is kept all the same, and
        // the reader below finds it once there is room.
        EXPECT_EQ(errorOf([&] { service.startTimer(settled.tags.first().id(), comment); }).kind(),
                  ServiceError::Kind::notSavedYet);

        TimeTrackingService reader = afterRoomIsBack();
        const std::optional<Tag> stored = findByName(reader.getAllTags(), name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->id(), settled.tags.first().id());
        const QList<TimeRecord> running = reader.getRunningTimers();
        // The call that started the timer threw and returned no record, so the timer is found by
        // its comment; the one from the first round is still running too.
        const auto started = std::find_if(running.begin(), running.end(), [&](const TimeRecord& record) {
            return record.comment() == comment;
        });
        ASSERT_NE(started, running.end()) << "the timer started with the kept tag";
        EXPECT_EQ(started->tagId(), stored->id());
    }

    // The last round made room again, so the disk is filled once more for the calls that throw.
    disk.fill();
    for (const auto& [way, call] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"createTag", [&] { service.createTag("Thrown 1"); }},
             {"getOrCreateTag", [&] { service.getOrCreateTag("Thrown 2"); }},
             {"getOrCreateTags", [&] { service.getOrCreateTags({"Thrown 3"}); }}}) {
        const ServiceError error = errorOf(call);
        EXPECT_EQ(error.kind(), ServiceError::Kind::notSavedYet) << way;
        EXPECT_TRUE(error.message().contains("Not saved yet"))
            << way << ": " << error.message().toStdString();
    }
}
