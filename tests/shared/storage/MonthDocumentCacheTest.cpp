/*
 * Checks which month documents the cache keeps in memory, when it looks at a month's files again,
 * and which file a save goes to. Most tests follow one path: ask for a month's working document,
 * change the files or the document behind the cache, save, then compare the month's state with
 * what lies on disk. The state and the record index are updated along the way and outlive the
 * document itself. The scenarios at the end take the same damage through whole stores, where
 * reads, reports and saves must agree.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/MonthDocumentCache.h"
#include "shared/utilities/UuidText.h"

namespace quorva {
namespace {

using testing::makeRecord;
using testing::utc;

// Members are built in the order they stand and destroyed in reverse: the layout needs the
// folder's path, and the cache needs the layout, the index and the clock. Moving the cache up
// would hand it members that do not exist yet.
class MonthDocumentCacheTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    testing::ManualClock clock;
    DataFolderLayout layout{folder.path()};
    RecordMonthIndex index;
    MonthDocumentCache cache{layout, index, clock.function()};
};

TEST_F(MonthDocumentCacheTest, MonthWithoutFilesGetsAnUnsavedDocument) {
    const SharedDocument document = cache.workingDocument({2025, 3}, false);
    ASSERT_TRUE(document);
    // The second argument asks for a fresh look at the files. With no files to read, it must give
    // back the same document, as a new empty one would drop edits not saved yet.
    EXPECT_EQ(cache.workingDocument({2025, 3}, true), document);
    EXPECT_FALSE(cache.state("2025-03"));
    EXPECT_FALSE(QFileInfo::exists(layout.recordsPath()));

    const TimeRecord record = makeRecord(utc(2025, 3, 1, 12));
    AutomergeTimeRecord::create(document, automerge::ROOT, record);
    cache.saveRecordDocument(document, {2025, 3});
    ASSERT_TRUE(cache.state("2025-03"));
    // The state carries the stamp of the files as the save left them. Were it older, the cache's
    // own write would look like someone else's change.
    EXPECT_EQ(cache.state("2025-03")->stamp, cache.currentStamp({2025, 3}));
    EXPECT_EQ(index.monthsOf(record.id()), QSet<QString>{"2025-03"});
}

TEST_F(MonthDocumentCacheTest, EvictionDropsTheOldestMonthsByKey) {
    // Twelve documents fit, so nothing is evicted yet; the thirteenth month below is the first to
    // push one out.
    for (int month = 1; month <= 12; ++month)
        cache.workingDocument({2023, month}, false);
    EXPECT_EQ(cache.cachedMonthKeys().size(), 12);

    // A second cache, filled the same way, so that the other eviction case also starts from twelve
    // months.
    MonthDocumentCache other(layout, index, clock.function());
    for (int month = 1; month <= 12; ++month)
        other.workingDocument({2023, month}, false);

    // The thirteenth month drops the smallest key, 2023-01, which leaves 2023-02 to 2023-12 and
    // 2024-01: twelve again.
    cache.workingDocument({2024, 1}, false);
    QStringList expected;
    for (int month = 2; month <= 12; ++month)
        expected.append(DataFolderLayout::monthKey(2023, month));
    EXPECT_EQ(cache.cachedMonthKeys(), expected + QStringList{"2024-01"});

    // Here the month asked for has the smallest key itself. It must stay, since the caller is
    // about to use it, so 2023-01 goes instead.
    other.workingDocument({2022, 5}, false);
    EXPECT_EQ(other.cachedMonthKeys(), QStringList{"2022-05"} + expected);
}

TEST_F(MonthDocumentCacheTest, EvictedMonthIsReadAgainKeepingItsState) {
    const TimeRecord record = makeRecord(utc(2023, 1, 5, 12));
    testing::writeMonthDocument(layout.recordDocumentPath(2023, 1), {record});
    ASSERT_TRUE(cache.workingDocument({2023, 1}, false));
    for (int month = 1; month <= 12; ++month)
        cache.workingDocument({2024, month}, false);
    EXPECT_FALSE(cache.cachedMonthKeys().contains("2023-01"));
    // Only the document is dropped. The state and the index entry stay, so the month's record can
    // still be found without reading the file.
    EXPECT_TRUE(cache.state("2023-01"));
    EXPECT_EQ(index.monthsOf(record.id()), QSet<QString>{"2023-01"});
    const SharedDocument again = cache.workingDocument({2023, 1}, false);
    ASSERT_TRUE(again);
    // The root holds one key for each record, so a single key shows that the file was read again
    // and not replaced by an empty document.
    EXPECT_EQ(again->keys(automerge::ROOT).size(), 1u);
}

TEST_F(MonthDocumentCacheTest, TransientFailureWaitsSixtySecondsFreshDoesNot) {
    // Folders in the place of both files: the paths exist but cannot be read or written as files,
    // which leaves no write target.
    QDir().mkpath(layout.recordDocumentPath(2025, 3));
    QDir().mkpath(layout.recoveryDocumentPath(2025, 3));
    EXPECT_FALSE(cache.workingDocument({2025, 3}, false));
    const QDateTime first = cache.state("2025-03")->checkedAt;
    EXPECT_EQ(cache.state("2025-03")->writeTarget, MonthRecovery::WriteTarget::none);

    // After 59 seconds the check time stays as it was, so the files were not tried again; at 60
    // they are. The fresh look further down comes only one second after that and does not wait.
    clock.advance(59);
    EXPECT_FALSE(cache.workingDocument({2025, 3}, false));
    EXPECT_EQ(cache.state("2025-03")->checkedAt, first);
    clock.advance(1);
    EXPECT_FALSE(cache.workingDocument({2025, 3}, false));
    EXPECT_EQ(cache.state("2025-03")->checkedAt, clock.function()());

    clock.advance(1);
    EXPECT_FALSE(cache.workingDocument({2025, 3}, true));
    EXPECT_EQ(cache.state("2025-03")->checkedAt, clock.function()());
    // For the same failure the working document comes back null, while loading throws.
    EXPECT_THROW(cache.loadRecordDocument({2025, 3}, false), AutomergeStorageError);
}

TEST_F(MonthDocumentCacheTest, SaveWithoutUsableFileWritesNothing) {
    testing::writeFile(layout.recordDocumentPath(2025, 3), "broken");
    testing::writeFile(layout.recoveryDocumentPath(2025, 3), "broken too");
    EXPECT_FALSE(cache.workingDocument({2025, 3}, false));
    try {
        // The cache gave no document for this month, so a new one is passed in. The save must
        // refuse by the state of the files, whatever document it is handed.
        cache.saveRecordDocument(AutomergeDocument::create(), {2025, 3});
        FAIL() << "saved an unusable month";
    } catch (const AutomergeStorageError& error) {
        EXPECT_STREQ(error.what(),
                     "Records for 2025-03 cannot be saved: 03.automerge and 03.recovery.automerge "
                     "are both unreadable. Neither file was changed.");
    }
    EXPECT_EQ(testing::readFile(layout.recordDocumentPath(2025, 3)), "broken");
    EXPECT_EQ(testing::readFile(layout.recoveryDocumentPath(2025, 3)), "broken too");
}

TEST_F(MonthDocumentCacheTest, EmptyRecoveryDocumentIsNotWritten) {
    // A month file of zero bytes does not count as a readable document, so a save would go to the
    // recovery copy. With no records to keep, that copy is not created.
    testing::writeFile(layout.recordDocumentPath(2025, 3), QByteArray());
    const SharedDocument document = cache.workingDocument({2025, 3}, false);
    ASSERT_TRUE(document);
    cache.saveRecordDocument(document, {2025, 3});
    EXPECT_FALSE(QFileInfo::exists(layout.recoveryDocumentPath(2025, 3)));
    EXPECT_EQ(cache.cachedMonthKeys(), QStringList{"2025-03"});
}

TEST_F(MonthDocumentCacheTest, RecoveryCopyChangedMeanwhileIsKept) {
    testing::writeMonthDocument(layout.recordDocumentPath(2025, 3), {makeRecord(utc(2025, 3, 1, 12))});
    testing::writeMonthDocument(layout.recoveryDocumentPath(2025, 3), {makeRecord(utc(2025, 3, 2, 12))});
    const SharedDocument document = cache.workingDocument({2025, 3}, false);
    ASSERT_TRUE(cache.state("2025-03")->needsConsolidation);

    // Another writer's recovery copy appeared after ours was merged: it must not be removed unread.
    testing::writeMonthDocument(layout.recoveryDocumentPath(2025, 3),
                                {makeRecord(utc(2025, 3, 2, 12)), makeRecord(utc(2025, 3, 3, 12))});
    // The month document receives what was merged, 1 and 2 March, hence the two keys below. The
    // record of 3 March is only in the newer recovery copy, which therefore stays.
    cache.saveRecordDocument(document, {2025, 3});
    EXPECT_TRUE(QFileInfo::exists(layout.recoveryDocumentPath(2025, 3)));
    EXPECT_TRUE(cache.state("2025-03")->needsConsolidation);
    EXPECT_EQ(AutomergeDocument::load(testing::readFile(layout.recordDocumentPath(2025, 3)))
                  ->keys(automerge::ROOT)
                  .size(),
              2u);

    // The fresh look merges the newer copy, so the save that follows holds all of it and may
    // remove the file.
    cache.workingDocument({2025, 3}, true);
    cache.saveRecordDocument(cache.workingDocument({2025, 3}, false), {2025, 3});
    EXPECT_FALSE(QFileInfo::exists(layout.recoveryDocumentPath(2025, 3)));
    EXPECT_FALSE(cache.state("2025-03")->needsConsolidation);
}

// The store's clock only dates its own checks; commits carry the system time.
TEST_F(MonthDocumentCacheTest, CheckTimesFollowTheStoreClockCommitsTheSystemClock) {
    const SharedDocument document = cache.workingDocument({2025, 3}, false);
    AutomergeTimeRecord::create(document, automerge::ROOT, makeRecord(utc(2025, 3, 1, 12)));
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    cache.saveRecordDocument(document, {2025, 3});
    EXPECT_EQ(cache.state("2025-03")->checkedAt, clock.function()());
    const auto changes =
        AutomergeDocument::load(testing::readFile(layout.recordDocumentPath(2025, 3)))->changes();
    // The test never commits: the save does, and puts the record's creation into one change. Its
    // time is in whole seconds, so it is bounded by the system time on both sides.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_GE(changes[0].time, before);
    EXPECT_LE(changes[0].time, QDateTime::currentSecsSinceEpoch());
}

// The whole life of a damaged month: writes go to the recovery copy while the month document is
// unreadable, together with what the store held of the month, reads report it, and once the document
// reads again the two are consolidated by the first read.
TEST(MonthRecoveryScenarioTest, CorruptedMonthRecoversAndConsolidates) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const QString primary = store.layout().recordDocumentPath(2025, 3);
    const QString recovery = store.layout().recoveryDocumentPath(2025, 3);
    const TimeRecord first = makeRecord(utc(2025, 3, 1, 12));
    store.saveRecord(first);
    // These bytes hold the first record only. Once they are put back, the second can come from
    // nowhere but the recovery copy.
    const QByteArray goodBytes = testing::readFile(primary);

    testing::writeFile(primary, "corrupted by a sync service");
    const TimeRecord second = makeRecord(utc(2025, 3, 2, 12));
    store.saveRecord(second);
    EXPECT_EQ(testing::readFile(primary), "corrupted by a sync service");
    ASSERT_TRUE(QFileInfo(recovery).isFile());

    AutomergeStorageService reader(folder.path(), {}, QTimeZone::utc());
    // This store starts with nothing in memory and the month document is broken, so both records
    // come from the recovery copy, newest first.
    EXPECT_EQ(reader.loadAllRecords(), (QList<TimeRecord>{second, first}));
    const QList<UnreadableStorageFile> report = reader.unreadableFiles();
    ASSERT_EQ(report.size(), 1);
    EXPECT_EQ(report[0].kind, UnreadableStorageFile::Kind::month);
    EXPECT_EQ(report[0].month, QString("2025-03"));
    EXPECT_TRUE(report[0].hasRecoveryFile);
    EXPECT_FALSE(report[0].isTransient);
    EXPECT_TRUE(report[0].reason.startsWith("Deserialization failed: "));
    EXPECT_EQ(UnreadableStorageFile::monthsWithHiddenRecords(report), QStringList{"2025-03"});

    // The month document reads again (the sync service put the good copy back).
    testing::writeFile(primary, goodBytes);
    EXPECT_TRUE(reader.hasExternalChanges());
    EXPECT_EQ(reader.loadAllRecords().size(), 2);
    EXPECT_TRUE(reader.unreadableFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(recovery));

    const TimeRecord third = makeRecord(utc(2025, 3, 3, 12));
    // The third record was never saved before: an update of an unknown record adds it.
    reader.updateRecord(third);
    EXPECT_FALSE(QFileInfo::exists(recovery));
    std::vector<std::string> expected{UuidText::format(first.id()).toStdString(),
                                      UuidText::format(second.id()).toStdString(),
                                      UuidText::format(third.id()).toStdString()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(AutomergeDocument::load(testing::readFile(primary))->keys(automerge::ROOT), expected);
    EXPECT_EQ(AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).loadAllRecords().size(), 3);

    QString error;
    const QJsonObject keys = testing::loadInReference({primary}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(keys[primary].toInt(), 3);
}

TEST(MonthRecoveryScenarioTest, UnexaminableMonthDocumentIsNeverOverwritten) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const QString primary = store.layout().recordDocumentPath(2025, 3);
    QDir().mkpath(store.layout().yearPath(2025));
    // A link to itself cannot be opened, yet its path is taken: the month document is neither
    // missing nor readable. The year folder is made first because a link needs its parent.
    ASSERT_EQ(::symlink(primary.toUtf8().constData(), primary.toUtf8().constData()), 0);

    const TimeRecord record = makeRecord(utc(2025, 3, 2, 12));
    store.saveRecord(record);
    // Still a link, so the save did not put a new file over it.
    EXPECT_TRUE(QFileInfo(primary).isSymLink());
    EXPECT_TRUE(QFileInfo(store.layout().recoveryDocumentPath(2025, 3)).isFile());
    const QList<UnreadableStorageFile> report = store.unreadableFiles();
    ASSERT_EQ(report.size(), 1);
    // Unlike corrupted content, a file that could not be examined is reported as a failure that
    // may pass.
    EXPECT_TRUE(report[0].isTransient);
    EXPECT_EQ(store.loadAllRecords(), QList<TimeRecord>{record});
}

} // namespace
} // namespace quorva
