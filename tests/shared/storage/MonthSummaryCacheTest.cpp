/*
 * Checks that the summaries kept for each month spare later commands from reading months that
 * cannot matter, and that they never hide a change. Most tests build a history on disk, let one
 * command write the summaries, change something and ask a new command for the running timers. The
 * months a store has loaded show whether the summaries did their work. The last tests take the
 * parts alone: the encoded form of a summary, and the identifier filter inside it, which may let a
 * foreign identifier through but must not rule out one it holds.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/ConflictResolutionService.h"

namespace quorva {
namespace {

using testing::idsOf;
using testing::makeRecord;
using testing::sortedIds;
using testing::utc;

// A history of six months of finished records and one running timer in March. Every test command
// is a store of its own, as every `quorva` command is a process of its own; the summaries live in a
// cache folder of the test's own.
class MonthSummaryCacheTest : public testing::CacheHomeTest {
protected:
    // A failed ASSERT in the base SetUp only returns from that function. Without this check the
    // history would be written although the setup had failed.
    void SetUp() override {
        CacheHomeTest::SetUp();
        if (!HasFatalFailure())
            makeHistory();
    }

    // Writes 19 records: three finished ones of an hour each for January to June, and the running
    // timer. It may be called again within a test, and then the identifiers stay the same while
    // the folder is a new one.
    void makeHistory() {
        // The assignment destroys the previous QTemporaryDir and so removes its folder. Paths
        // taken from path() before this point are no longer valid.
        history = std::make_unique<QTemporaryDir>();
        AutomergeStorageService writer(path(), {}, QTimeZone::utc());
        for (int month = 1; month <= 6; ++month) {
            for (int day = 1; day <= 3; ++day)
                writer.saveRecord(makeRecord(utc(2024, month, day, 12), utc(2024, month, day, 13), {},
                                             historyId(month, day)));
        }
        writer.saveRecord(running);
    }
    QString path() const { return history->path(); }
    std::unique_ptr<AutomergeStorageService> command() const {
        return std::make_unique<AutomergeStorageService>(path(), clock.function(), QTimeZone::utc());
    }
    // Each call opens a store of its own, so it also brings the summaries on disk up to date. Some
    // tests call it for that alone and drop the result. Sorting makes the comparisons independent
    // of the order in which months are read.
    QList<QUuid> runningIds() const { return sortedIds(idsOf(command()->loadRunningRecords())); }
    QString monthPath(int month) const { return DataFolderLayout(path()).recordDocumentPath(2024, month); }

    // Made anew for each history.
    std::unique_ptr<QTemporaryDir> history;
    testing::ManualClock clock;
    // Fixed identifiers: a month's summary filters identifiers by probability, and a chance match of
    // the timer's identifier elsewhere would rightly read that month too, now and then.
    static QUuid historyId(int month, int day) {
        // Month and day are padded to two and three digits, which fills the last group to twelve.
        // Month 3 and day 2 give a group of 000000003002, so no two records of the history share
        // an identifier.
        return QUuid(QStringLiteral("{00000000-0000-4000-8000-0000000%1%2}")
                         .arg(month, 2, 10, QLatin1Char('0'))
                         .arg(day, 3, 10, QLatin1Char('0')));
    }
    // A member and not part of makeHistory, so that tests can name the timer and each new history
    // holds the same one.
    TimeRecord running = makeRecord(utc(2024, 3, 20, 12), std::nullopt, {},
                                    QUuid(QStringLiteral("{6d1f3c2a-9b47-4e15-a0c8-3f5e2d7b9a41}")));
};

TEST_F(MonthSummaryCacheTest, OnlyMonthsHoldingRunningTimersAreReadOnceSummarised) {
    // This first command leaves the summaries that the next one relies on. The months loaded are
    // checked only from the second command on.
    EXPECT_EQ(runningIds(), QList<QUuid>{running.id()});

    // The store is kept in a variable because the months it loaded are asked for after the read.
    const auto next = command();
    EXPECT_EQ(idsOf(next->loadRunningRecords()), QList<QUuid>{running.id()});
    EXPECT_EQ(next->monthCache().cachedMonthKeys(), QStringList{"2024-03"});
    // Every month was taken into account, so none counts as changed behind the store's back.
    EXPECT_FALSE(next->hasExternalChanges());

    // Stopping reads only the timer's month, and finds no copy elsewhere to remove.
    TimeRecord stopped = running;
    stopped.setEndTime(utc(2024, 3, 20, 14));
    // A new store starts with no month loaded, so the keys below come from the update alone. The
    // other five months have to be ruled out by their filters, without opening their files.
    const auto stopping = command();
    stopping->updateRecord(stopped);
    EXPECT_EQ(stopping->monthCache().cachedMonthKeys(), QStringList{"2024-03"});
    EXPECT_TRUE(runningIds().isEmpty());
}

TEST_F(MonthSummaryCacheTest, MonthChangedElsewhereIsReadAgain) {
    // Neither record has an end, so both count as running. The first belongs to a month with a
    // file, the second to August, for which the history has none.
    const TimeRecord another = makeRecord(utc(2024, 1, 15, 12));
    const TimeRecord inAugust = makeRecord(utc(2024, 8, 5, 12));
    // The change runs between two commands, and expected is what the second one must report. An
    // empty list means that no timer is running any more.
    struct Case {
        const char* name;
        std::function<void()> change;
        QList<QUuid> expected;
    };
    // The changes call path() and monthPath() when they run, not when the list is built, so they
    // act on the history made anew for their own case. An ASSERT inside one leaves that function
    // only, and the check after the change still runs.
    const std::vector<Case> cases = {
        {"new running record written by another process",
         [&] { AutomergeStorageService(path(), {}, QTimeZone::utc()).saveRecord(another); },
         sortedIds({running.id(), another.id()})},
        {"running record stopped by another process",
         [&] {
             TimeRecord stopped = running;
             stopped.setEndTime(utc(2024, 3, 21, 12));
             AutomergeStorageService(path(), {}, QTimeZone::utc()).updateRecord(stopped);
         },
         {}},
        {"file replaced by sync with one holding a running record",
         [&] {
             // The file is staged inside the same folder so that rename stays within one file
             // system. It then replaces January in one step, and the month's path leads to another
             // file than before.
             const QString staged = path() + "/staged";
             testing::writeMonthDocument(staged,
                                         {another, makeRecord(utc(2024, 1, 2, 12), utc(2024, 1, 3, 12))});
             ASSERT_EQ(
                 ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(monthPath(1)).constData()),
                 0);
         },
         sortedIds({running.id(), another.id()})},
        {"month file that was never seen, added by sync with a running record",
         [&] {
             const QString august = DataFolderLayout(path()).recordDocumentPath(2024, 8);
             // The month's folder is created if need be, since rename does not create folders.
             // mkpath also succeeds when the folder is already there.
             ASSERT_TRUE(QDir().mkpath(QFileInfo(august).path()));
             const QString staged = path() + "/staged";
             testing::writeMonthDocument(staged,
                                         {makeRecord(utc(2024, 8, 1, 12), utc(2024, 8, 2, 12)), inAugust});
             ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(august).constData()),
                       0);
         },
         sortedIds({running.id(), inAugust.id()})},
        {"file rewritten in place",
         [&] {
             // March rewritten by a tool that keeps the file's inode.
             const QByteArray before = testing::readFile(monthPath(3));
             testing::writeMonthDocument(monthPath(3),
                                         {makeRecord(utc(2024, 3, 1, 12), utc(2024, 3, 2, 12))});
             // Makes sure that the rewrite changed the contents. The new March has only a finished
             // record, so the timer must disappear from the result.
             ASSERT_NE(testing::readFile(monthPath(3)), before);
         },
         {}},
        {"file holding the running record deleted", [&] { ASSERT_TRUE(QFile::remove(monthPath(3))); }, {}},
        {"sync-conflict copy merged into its month",
         [&] {
             // The record starts in January but is put into a copy of February. It is expected
             // among the running ones all the same, so the lookup goes by what a month's file
             // holds and not by the record's start.
             testing::writeMonthDocument(
                 QFileInfo(monthPath(2)).path() + "/02 (conflicted copy 2024-02-03).automerge", {another});
             const auto result = ConflictResolutionService(path()).resolveConflicts();
             ASSERT_TRUE(result.errors.isEmpty()) << result.errors.join("; ").toStdString();
             ASSERT_EQ(result.conflictsResolved, 1);
         },
         sortedIds({running.id(), another.id()})},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh history and summaries of all of it.
        makeHistory();
        // Asked twice on purpose: the first command summarises the new history, and the second
        // shows that the answer still holds once summaries exist. Only then does the change meet
        // summaries that have gone out of date.
        ASSERT_EQ(runningIds(), QList<QUuid>{running.id()});
        ASSERT_EQ(runningIds(), QList<QUuid>{running.id()});

        test.change();
        EXPECT_EQ(runningIds(), test.expected);
    }
}

TEST_F(MonthSummaryCacheTest, StaleCopyInAnotherMonthIsFoundThroughTheSummaries) {
    // A copy left in February by a move that failed half way; the summaries know February holds it.
    const TimeRecord moved = makeRecord(utc(2024, 5, 10, 12), utc(2024, 5, 11, 12));
    AutomergeStorageService(path(), {}, QTimeZone::utc()).saveRecord(moved);
    // The copy keeps the identifier and gets a start in February, so one record now lies in two
    // months.
    TimeRecord stale = moved;
    stale.setStartTime(utc(2024, 2, 10, 12));
    // The month document is written as a whole below, so February's own three records are read
    // first and written back along with the copy.
    QList<TimeRecord> february = command()->loadRecords(utc(2024, 2, 1, 0), utc(2024, 2, 28, 12));
    february.append(stale);
    testing::writeMonthDocument(monthPath(2), february);
    // Called for its effect alone: it summarises February again, now with the copy's identifier in
    // the filter.
    runningIds();

    const auto edit = command();
    TimeRecord edited = moved;
    edited.setComment(QStringLiteral("edited"));
    // The edit belongs to May. To remove the copy, the store has to learn from the summaries that
    // February may hold the identifier too.
    edit->updateRecord(edited);
    const QList<TimeRecord> all = command()->loadAllRecords();
    // Two would mean that the copy outlived the edit, and none that both were removed.
    EXPECT_EQ(
        std::count_if(all.begin(), all.end(), [&](const TimeRecord& r) { return r.id() == moved.id(); }), 1);
}

TEST_F(MonthSummaryCacheTest, UnusableSummaryFileIsIgnoredAndRebuilt) {
    runningIds();
    // The path is copied into the string before the temporary store is destroyed at the end of the
    // statement.
    const QString cacheFile = *command()->monthSummaries().filePath();
    ASSERT_TRUE(QFile::exists(cacheFile));

    // Summaries that match every month's files as they are but claim no running timer at all: trusted,
    // they would hide the running one.
    const auto lying = [&](const QString& claimedFolder) {
        const auto reader = command();
        std::map<QString, MonthSummary> summaries;
        for (int month = 1; month <= 6; ++month) {
            // The stamp is taken from the files as they are now, so the summary looks current.
            // Only its contents are untrue.
            const MonthStamp stamp = reader->monthCache().currentStamp({2024, month});
            // The filter is built from no identifiers and the list of running ones is empty, so
            // each month claims to hold nothing.
            MonthSummary summary{stamp, std::make_shared<const RecordIdFilter>(RecordIdFilter::of({})), {}};
            summaries.emplace(DataFolderLayout::monthKey(2024, month), summary);
        }
        return MonthSummaryCache::encode(claimedFolder, summaries);
    };
    const QByteArray valid = lying(path());
    // Shows that the made-up summaries are well formed and accepted for this folder. The cases
    // below are then refused for their own change and not for a mistake in building them.
    ASSERT_TRUE(MonthSummaryCache::decode(valid, path()));

    QByteArray flipped = valid;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x20);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first case is sound in itself and wrong only in the folder it names; the others are
    // damaged or foreign bytes. The last one states its length of 15 because the text contains
    // zero bytes, at which the array would otherwise end.
    const std::vector<Case> cases = {
        {"another folder's summaries", lying(QDir::tempPath() + "/elsewhere")},
        {"a flipped byte", flipped},
        {"cut short", valid.left(valid.size() - 9)},
        {"empty", {}},
        {"not a summary file", QByteArray("QVMS\x01\0\0\0garbage", 15)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testing::writeFile(cacheFile, test.bytes);
        // Had the file been believed, the list would be empty. The timer is found only if the
        // months themselves are read.
        EXPECT_EQ(runningIds(), QList<QUuid>{running.id()});
        // Rebuilt: the file is whole again and names this folder.
        EXPECT_TRUE(MonthSummaryCache::decode(testing::readFile(cacheFile), path()));
        // Replaced through a temporary file of its own, which is gone.
        EXPECT_EQ(QDir(QFileInfo(cacheFile).path()).entryList(QDir::Files),
                  QStringList{QFileInfo(cacheFile).fileName()});
    }
}

TEST_F(MonthSummaryCacheTest, WorksWithoutAWritableCacheFolder) {
    // The folder is removed first because a file cannot be written where a folder stands. With the
    // file in its place, no folder for the summaries can be made.
    ASSERT_TRUE(QDir(cacheHome.filePath("quorva")).removeRecursively());
    testing::writeFile(cacheHome.filePath("quorva"), "a file where the folder would be");
    // The first command cannot keep what it learns, so the second has to find the timer without
    // help as well. Neither may fail for want of a cache.
    EXPECT_EQ(runningIds(), QList<QUuid>{running.id()});
    EXPECT_EQ(runningIds(), QList<QUuid>{running.id()});
}

TEST(MonthSummaryTest, RoundTripKeepsStampsAndIdentifiers) {
    const SharedDocument document = AutomergeDocument::create();
    const TimeRecord open = makeRecord(utc(2024, 1, 1, 12));
    const TimeRecord closed = makeRecord(utc(2024, 1, 2, 12), utc(2024, 1, 3, 12));
    AutomergeTimeRecord::create(document, automerge::ROOT, open);
    AutomergeTimeRecord::create(document, automerge::ROOT, closed);
    // The two halves of the stamp are of different kinds, one with plain values and one made by
    // unexaminable, so both have to survive the encoding.
    const MonthStamp stamp{FileStamp{123456789012345, 42, 7, 0}, FileStamp::unexaminable(5)};
    const MonthSummary summary = MonthSummary::of(stamp, *document);
    // Only the record without an end is listed as running, while the filter must let both through.
    EXPECT_EQ(summary.runningIds, std::vector<QUuid>{open.id()});
    EXPECT_TRUE(summary.records->mayContain(open.id()));
    EXPECT_TRUE(summary.records->mayContain(closed.id()));

    const auto decoded = MonthSummaryCache::decode(
        MonthSummaryCache::encode("/data", {{QStringLiteral("2024-01"), summary}}), "/data");
    ASSERT_TRUE(decoded);
    const MonthSummary& back = decoded->at(QStringLiteral("2024-01"));
    EXPECT_EQ(back.stamp, stamp);
    EXPECT_EQ(back.runningIds, summary.runningIds);
    // The objects are compared and not the pointers. Decoding creates a new filter, so the
    // addresses would differ even when the contents are equal.
    EXPECT_EQ(*back.records, *summary.records);
}

TEST(RecordIdFilterTest, NeverRulesOutAHeldRecordAndRarelyLetsOthersThrough) {
    // Identifiers that count up, as imported ones may, and random ones.
    const auto counted = [](uint first, int count) {
        // The identifiers differ in their first field alone and are zero elsewhere: counted(5, 3)
        // gives 5, 6 and 7. A filter that spreads such close values badly would let too many
        // others through.
        std::vector<QUuid> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(QUuid(first + uint(i), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        return ids;
    };
    std::vector<QUuid> random;
    for (int i = 0; i < 1000; ++i)
        random.push_back(QUuid::createUuid());
    // The empty set is included because a month may hold no records; its filter must still answer
    // and survive the trip through bytes.
    for (const std::vector<QUuid>& held : {counted(0, 1000), random, std::vector<QUuid>()}) {
        const RecordIdFilter filter = RecordIdFilter::of(held);
        for (const QUuid& id : held)
            ASSERT_TRUE(filter.mayContain(id));
        int wronglyLetThrough = 0;
        // These run from 1,000,000 to 1,009,999 and so lie outside the counted set of 0 to 999.
        // The random identifiers have version bits set where these are zero, so each match is a
        // false one.
        for (const QUuid& other : counted(1'000'000, 10'000))
            wronglyLetThrough += filter.mayContain(other) ? 1 : 0;
        // Fewer than 20 of 10,000 is a rate under 0.2 percent. A false match costs an extra read
        // of a month, whereas a missed identifier would lose a record, so only the first is
        // tolerated.
        EXPECT_LT(wronglyLetThrough, 20);
        EXPECT_EQ(RecordIdFilter::fromBytes(filter.bytes()), filter);
    }
    // Three bytes do not form a filter, and the result must be empty rather than a filter read
    // from part of the data.
    EXPECT_FALSE(RecordIdFilter::fromBytes(QByteArray(3, '\xff')));
}

// The filters are kept in the cache file across versions: one that set other bits for the same
// identifiers would rule out records that its month holds.
TEST(RecordIdFilterTest, SetsTheSameBitsAsTheFilesKeptHold) {
    const RecordIdFilter filter =
        RecordIdFilter::of({QUuid(QStringLiteral("{6c1f3a2e-9b4d-4e8a-a1f0-3d5c7b9e2f41}")),
                            QUuid(QStringLiteral("{00000001-0000-0000-0000-000000000000}"))});
    // The exact bytes are compared because the round trip above would still pass if the choice of
    // bits or the size of the filter changed. Two identifiers take eight bytes here.
    EXPECT_EQ(filter.bytes().toHex().toStdString(), "e104021c20104300");
}

} // namespace
} // namespace quorva
