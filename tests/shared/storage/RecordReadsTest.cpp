/*
 * Checks what reads return from the month documents on disk: range bounds and order, the last use
 * of tags, and the treatment of malformed entries, unreadable months, recovery copies and months
 * chosen in another time zone. The tests save through the fixture's store or put a document in
 * place by hand, then read it back, often through a second service that starts with nothing in
 * memory and so depends on the files. The zone is passed explicitly because it decides which month
 * a record is filed in.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"

namespace quorva {
namespace {

using testing::idsOf;
using testing::makeRecord;
using testing::utc;

class RecordReadsTest : public ::testing::Test {
protected:
    // Must stay declared before the store, whose initializer uses its path; the reverse order of
    // destruction also keeps the folder until the store is gone.
    QTemporaryDir folder;
    AutomergeStorageService store{folder.path(), {}, QTimeZone::utc()};
};

TEST_F(RecordReadsTest, RangeIncludesBothBoundsAndSortsLatestFirst) {
    const TimeRecord atFrom = makeRecord(utc(2025, 1, 30, 0));
    const TimeRecord inside = makeRecord(utc(2025, 2, 15, 12));
    const TimeRecord atTo = makeRecord(utc(2025, 3, 2, 0));
    // Starts one minute before the lower bound but ends inside the range, so a test for overlap
    // would wrongly include it.
    const TimeRecord before = makeRecord(utc(2025, 1, 29, 23, 59), utc(2025, 2, 1, 12));
    const TimeRecord runningBefore = makeRecord(utc(2025, 1, 29, 22));
    const TimeRecord after = makeRecord(utc(2025, 3, 2, 0, 0, 1));
    for (const TimeRecord& record : {atFrom, inside, atTo, before, runningBefore, after})
        store.saveRecord(record);

    AutomergeStorageService reader(folder.path(), {}, QTimeZone::utc());
    EXPECT_EQ(idsOf(reader.loadRecords(utc(2025, 1, 30, 0), utc(2025, 3, 2, 0))),
              (QList<QUuid>{atTo.id(), inside.id(), atFrom.id()}));
    // Only the start counts: a timer that started before the range is not in it, but it does run.
    EXPECT_TRUE(idsOf(reader.loadRunningRecords()).contains(runningBefore.id()));
    // A range whose start lies after its end gives an empty list, not an error.
    EXPECT_TRUE(reader.loadRecords(utc(2025, 3, 2, 12), utc(2025, 1, 30, 12)).isEmpty());
    EXPECT_EQ(reader.loadAllRecords().size(), 6);
}

// When each tag was last used, read from two fields of every record, over more months than the
// store keeps in memory; it agrees with what the whole records say, and untagged records and
// unreadable months count for nothing.
TEST_F(RecordReadsTest, TagLastUseIsTheLatestStartOnEachTag) {
    const QUuid work = QUuid::createUuid();
    const QUuid home = QUuid::createUuid();
    const QUuid spare = QUuid::createUuid();
    QList<TimeRecord> records;
    for (int month = 0; month < 30; ++month) {
        // Month 0 is 10 January 2023, month 17 is 10 June 2024 and month 29 is 10 June 2025, each
        // at 09:00.
        const QDateTime start = utc(2023 + month / 12, 1 + month % 12, 10, 9);
        TimeRecord onWork = makeRecord(start, start.addSecs(3600));
        // The spare tag is used once, far from the newest month, so a search that stopped at
        // recent months would miss it.
        onWork.setTagId(month == 17 ? spare : work);
        // One day before the other record, from 09:00 to 10:00 on the 9th: 86400 seconds back for
        // the start, 82800 for the end.
        TimeRecord onHome = makeRecord(start.addSecs(-86400), start.addSecs(-82800));
        onHome.setTagId(home);
        records << onWork << onHome << makeRecord(start.addDays(5), start.addDays(5).addSecs(60));
    }
    store.saveRecords(records, {});
    // June 2025 holds the latest use of both work and home, so with it broken the expected dates
    // fall back to May.
    testing::writeFile(store.layout().recordDocumentPath(2025, 6), "broken");

    AutomergeStorageService reader(folder.path(), {}, QTimeZone::utc());
    const QHash<QUuid, QDateTime> lastUse = reader.tagLastUse();
    EXPECT_EQ(lastUse.size(), 3);
    EXPECT_EQ(lastUse.value(work), utc(2025, 5, 10, 9)) << "June 2025 cannot be read";
    EXPECT_EQ(lastUse.value(home), utc(2025, 5, 9, 9));
    EXPECT_EQ(lastUse.value(spare), utc(2024, 6, 10, 9));
    EXPECT_TRUE(reader.monthCache().cachedMonthKeys().isEmpty()) << "the months read for it are let go";

    struct AllRecordsOnly : AutomergeStorageService {
        using AutomergeStorageService::AutomergeStorageService;
        // The qualified call goes past virtual dispatch to the base class, whose answer is
        // compared with the one from the reader.
        QHash<QUuid, QDateTime> fromWholeRecords() { return FileStorageServiceProtocol::tagLastUse(); }
    };
    EXPECT_EQ(AllRecordsOnly(folder.path(), {}, QTimeZone::utc()).fromWholeRecords(), lastUse);
}

TEST_F(RecordReadsTest, EqualStartsKeepTheDocumentsKeyOrder) {
    const QUuid low("{00000000-0000-4000-8000-000000000001}");
    const QUuid high("{FFFFFFFF-0000-4000-8000-000000000001}");
    // The higher id is saved first, so that plain insertion order would fail the test.
    store.saveRecord(makeRecord(utc(2025, 3, 5, 12), std::nullopt, {}, high));
    store.saveRecord(makeRecord(utc(2025, 3, 5, 12), std::nullopt, {}, low));
    EXPECT_EQ(idsOf(AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).loadAllRecords()),
              (QList<QUuid>{low, high}));
}

TEST_F(RecordReadsTest, MalformedEntriesAreSkipped) {
    const TimeRecord good = makeRecord(utc(2025, 3, 5, 12));
    const SharedDocument document = AutomergeDocument::create();
    AutomergeTimeRecord::create(document, automerge::ROOT, good);
    // Three entries that are no records: a key that is no id, an id whose value is a string, and
    // an id whose value is a list. The good record beside them must still load.
    document->put(automerge::ROOT, "note", automerge::ScalarValue::str("hello"));
    document->put(automerge::ROOT, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                  automerge::ScalarValue::str("no map"));
    document->putObject(automerge::ROOT, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                        automerge::ObjType::List);
    AutomergeDocument::commitNow(*document);
    testing::writeFile(store.layout().recordDocumentPath(2025, 3), AutomergeDocument::save(*document));
    EXPECT_EQ(store.loadAllRecords(), QList<TimeRecord>{good});
}

TEST_F(RecordReadsTest, UnreadableMonthIsSkippedAndReported) {
    const TimeRecord february = makeRecord(utc(2025, 2, 5, 12));
    store.saveRecord(february);
    testing::writeFile(store.layout().recordDocumentPath(2025, 3), "broken");
    AutomergeStorageService reader(folder.path(), {}, QTimeZone::utc());
    EXPECT_EQ(reader.loadAllRecords(), QList<TimeRecord>{february});
    const QList<UnreadableStorageFile> report = reader.unreadableFiles();
    ASSERT_EQ(report.size(), 1);
    EXPECT_EQ(report[0].month, QString("2025-03"));
}

TEST_F(RecordReadsTest, MonthPresentOnlyAsRecoveryCopyIsRead) {
    const TimeRecord record = makeRecord(utc(2025, 3, 5, 12));
    // The March document itself is not written, so the recovery path is the one place the record
    // can come from.
    testing::writeMonthDocument(store.layout().recoveryDocumentPath(2025, 3), {record});
    EXPECT_EQ(store.loadAllRecords(), QList<TimeRecord>{record});
}

// The folder syncs between machines in different zones. A record starting 31 January 23:30 UTC is
// filed in February by a writer at UTC+1; a reader at UTC asking for January must still find it.
TEST_F(RecordReadsTest, MonthPlacementByAnotherZoneIsFound) {
    AutomergeStorageService berlin(folder.path(), {}, QTimeZone(3600));
    AutomergeStorageService newYork(folder.path(), {}, QTimeZone(-5 * 3600));
    const TimeRecord lateJanuary = makeRecord(utc(2025, 1, 31, 23, 30));
    // 02:00 UTC on 1 March is 21:00 on 28 February at UTC-5, so this record is filed in February
    // too. The reads for January and March must look into the neighbouring month, while the one
    // for February finds nothing in range.
    const TimeRecord earlyMarch = makeRecord(utc(2025, 3, 1, 2));
    berlin.saveRecord(lateJanuary);
    newYork.saveRecord(earlyMarch);
    ASSERT_TRUE(QFileInfo::exists(store.layout().recordDocumentPath(2025, 2)));

    EXPECT_EQ(idsOf(store.loadRecords(utc(2025, 1, 1, 0), utc(2025, 1, 31, 23, 59, 59))),
              QList<QUuid>{lateJanuary.id()});
    EXPECT_EQ(idsOf(store.loadRecords(utc(2025, 3, 1, 0), utc(2025, 3, 31, 23, 59, 59))),
              QList<QUuid>{earlyMarch.id()});
    EXPECT_TRUE(store.loadRecords(utc(2025, 2, 1, 0), utc(2025, 2, 28, 23, 59, 59)).isEmpty());
}

} // namespace
} // namespace quorva
