#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/utilities/UuidText.h"

namespace quorva {
namespace {

using testing::makeRecord;
using testing::utc;

class BatchedRecordWritesTest : public ::testing::Test {
protected:
    QTemporaryDir parent;
    QString folder = parent.filePath("data");
    AutomergeStorageService store{folder, {}, QTimeZone::utc()};
    QList<qsizetype> progress;

    QString monthFile(int year, int month) const { return store.layout().recordDocumentPath(year, month); }
    std::vector<std::string> keysIn(const QString& path) const {
        return AutomergeDocument::load(testing::readFile(path))->keys(automerge::ROOT);
    }
    static std::string key(const TimeRecord& record) { return UuidText::format(record.id()).toStdString(); }

    void saveRecords(const QList<TimeRecord>& records) {
        store.saveRecords(records, [this](qsizetype stored) { progress.append(stored); });
    }
    // What a fresh store reads from the folder, in a fixed order.
    QList<TimeRecord> onDisk() const {
        QList<TimeRecord> records = AutomergeStorageService(folder, {}, QTimeZone::utc()).loadAllRecords();
        std::sort(records.begin(), records.end(),
                  [](const TimeRecord& a, const TimeRecord& b) { return a.id() < b.id(); });
        return records;
    }
    static QList<TimeRecord> byId(QList<TimeRecord> records) {
        std::sort(records.begin(), records.end(),
                  [](const TimeRecord& a, const TimeRecord& b) { return a.id() < b.id(); });
        return records;
    }
};

// Records of three months, interleaved as an export sorted by something else than time would list
// them: each month is written once, and the files are valid for every other peer.
TEST_F(BatchedRecordWritesTest, StoresEveryMonthInOneWriteAndReadsBackEqual) {
    const YearMonth months[] = {{2024, 11}, {2024, 12}, {2025, 1}};
    QList<TimeRecord> records;
    for (int i = 0; i < 30; ++i) {
        const YearMonth month = months[i % 3];
        const QDateTime start = utc(month.year, month.month, 1 + i / 3, 9);
        TimeRecord record = makeRecord(start, start.addSecs(3600));
        record.setComment(QStringLiteral("entry %1").arg(i));
        records.append(record);
    }

    saveRecords(records);

    EXPECT_EQ(progress, (QList<qsizetype>{10, 20, 30}));
    EXPECT_EQ(onDisk(), byId(records));
    EXPECT_EQ(store.loadRecords(utc(2024, 12, 1, 0), utc(2024, 12, 31, 23)).size(), 10)
        << "the store that wrote them knows them too";
    const QStringList files{monthFile(2024, 11), monthFile(2024, 12), monthFile(2025, 1)};
    EXPECT_EQ(testing::automergeFilesIn(folder), files);
    QString error;
    const QJsonObject keys = testing::loadInReference(files, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const QString& file : files)
        EXPECT_EQ(keys[file].toInt(), 10) << file.toStdString();
}

// A month too large for one write is written in parts, each counted once it is on disk.
TEST_F(BatchedRecordWritesTest, LargeMonthIsWrittenInPartsThatEachCount) {
    QList<TimeRecord> records;
    for (qsizetype i = 0; i <= AutomergeStorageService::maxRecordsPerWrite; ++i)
        records.append(
            makeRecord(utc(2025, 3, 1, 0).addSecs(i * 60), utc(2025, 3, 1, 0).addSecs(i * 60 + 30)));

    saveRecords(records);

    EXPECT_EQ(progress, (QList<qsizetype>{AutomergeStorageService::maxRecordsPerWrite,
                                          AutomergeStorageService::maxRecordsPerWrite + 1}));
    EXPECT_EQ(onDisk(), byId(records));
}

// A failing month ends the call: the months written before it stay, and the count says so exactly.
TEST_F(BatchedRecordWritesTest, FailingLaterMonthKeepsEarlierMonthsAndCountsThem) {
    // The year's folder cannot be made: a file stands in its place.
    testing::writeFile(folder + "/records/2026", "not a folder");
    const QList<TimeRecord> earlier{makeRecord(utc(2025, 11, 3, 9), utc(2025, 11, 3, 10)),
                                    makeRecord(utc(2025, 12, 3, 9), utc(2025, 12, 3, 10)),
                                    makeRecord(utc(2025, 11, 4, 9), utc(2025, 11, 4, 10))};
    const QList<TimeRecord> failing{makeRecord(utc(2026, 1, 3, 9), utc(2026, 1, 3, 10)),
                                    makeRecord(utc(2026, 1, 4, 9), utc(2026, 1, 4, 10))};
    const TimeRecord after = makeRecord(utc(2026, 2, 3, 9), utc(2026, 2, 3, 10));

    EXPECT_ANY_THROW(saveRecords(QList<TimeRecord>(earlier) << failing << after));

    EXPECT_EQ(progress.isEmpty() ? 0 : progress.last(), 3);
    EXPECT_EQ(onDisk(), byId(earlier));

    EXPECT_EQ(store.loadAllRecords().size(), 3) << "the failed month left nothing behind in memory";
}

// Months after a failing one are filled beside it but never written: none of their records comes
// back with a later write to such a month, even one whose document stays in memory.
TEST_F(BatchedRecordWritesTest, MonthsAfterAFailingOneKeepNothingOfTheFailedWrite) {
    const TimeRecord kept = makeRecord(utc(2027, 2, 1, 9), utc(2027, 2, 1, 10));
    store.saveRecord(kept);
    ASSERT_EQ(store.monthCache().cachedMonthKeys(), QStringList{"2027-02"});
    testing::writeFile(folder + "/records/2026", "not a folder");
    const TimeRecord written = makeRecord(utc(2025, 12, 3, 9), utc(2025, 12, 3, 10));
    const QList<TimeRecord> failed{makeRecord(utc(2026, 1, 3, 9), utc(2026, 1, 3, 10)),
                                   makeRecord(utc(2027, 2, 3, 9), utc(2027, 2, 3, 10))};
    EXPECT_ANY_THROW(saveRecords(QList<TimeRecord>{written} << failed));
    EXPECT_EQ(progress.last(), 1);
    EXPECT_EQ(QDir(folder + "/records/2027").entryList(QDir::Files | QDir::Hidden),
              QStringList{"02.automerge"})
        << "the unwritten month's new content is not left beside its file";

    const TimeRecord later = makeRecord(utc(2027, 2, 10, 9), utc(2027, 2, 10, 10));
    store.saveRecord(later);

    EXPECT_EQ(onDisk(), byId({kept, written, later}));
}

// A write that fails once earlier months are in place leaves the failed month and those after it
// as their files hold them: the store that failed reads what a fresh store reads, also for months
// whose documents it kept from before.
TEST_F(BatchedRecordWritesTest, MonthsAFailedWriteLeftUnwrittenReadAsTheirFiles) {
    const QList<TimeRecord> stored{makeRecord(utc(2025, 1, 5, 9), utc(2025, 1, 5, 10)),
                                   makeRecord(utc(2025, 2, 5, 9), utc(2025, 2, 5, 10)),
                                   makeRecord(utc(2025, 3, 5, 9), utc(2025, 3, 5, 10))};
    for (const TimeRecord& record : stored)
        store.saveRecord(record);
    ASSERT_EQ(store.loadAllRecords().size(), 3);
    ASSERT_EQ(store.monthCache().cachedMonthKeys().size(), 3);
    const QList<TimeRecord> added{makeRecord(utc(2025, 1, 6, 9), utc(2025, 1, 6, 10)),
                                  makeRecord(utc(2025, 2, 6, 9), utc(2025, 2, 6, 10)),
                                  makeRecord(utc(2025, 3, 6, 9), utc(2025, 3, 6, 10))};

    // Once January is in place, February's file gives way to a folder its new content cannot replace.
    const QString february = monthFile(2025, 2);
    const QString aside = parent.filePath("february.automerge");
    EXPECT_ANY_THROW(store.saveRecords(added, [&](qsizetype count) {
        progress.append(count);
        if (count == 1) {
            ASSERT_TRUE(QFile::rename(february, aside));
            ASSERT_TRUE(QDir().mkpath(february + "/in the way"));
        }
    }));
    ASSERT_TRUE(QDir(february).removeRecursively());
    ASSERT_TRUE(QFile::rename(aside, february));

    EXPECT_EQ(progress, QList<qsizetype>{1});
    const QList<TimeRecord> onFiles = byId(QList<TimeRecord>(stored) << added[0]);
    EXPECT_EQ(onDisk(), onFiles);
    EXPECT_EQ(byId(store.loadAllRecords()), onFiles) << "the store holds no record its files lack";
}

// A record that already lies in another month moves, as saveRecord moves it.
TEST_F(BatchedRecordWritesTest, RecordStoredInAnotherMonthMoves) {
    TimeRecord moving = makeRecord(utc(2025, 3, 7, 9), utc(2025, 3, 7, 10));
    const TimeRecord staying = makeRecord(utc(2025, 3, 8, 9), utc(2025, 3, 8, 10));
    store.saveRecord(moving);
    store.saveRecord(staying);

    moving.setStartTime(utc(2025, 2, 7, 9));
    moving.setEndTime(utc(2025, 2, 7, 10));
    const TimeRecord fresh = makeRecord(utc(2025, 3, 9, 9), utc(2025, 3, 9, 10));
    saveRecords({moving, fresh});

    EXPECT_EQ(keysIn(monthFile(2025, 2)), std::vector<std::string>{key(moving)});
    std::vector<std::string> march = keysIn(monthFile(2025, 3));
    std::sort(march.begin(), march.end());
    std::vector<std::string> expected{key(staying), key(fresh)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(march, expected);
    EXPECT_EQ(onDisk(), byId({moving, staying, fresh}));
}

// Writing month by month reorders records of different months; a record listed twice must still end
// as its later copy says, whether that copy goes to a month the list named before or to a new one
// (which could otherwise be written beside the first copy's month).
TEST_F(BatchedRecordWritesTest, RecordListedTwiceEndsAsItsLaterCopy) {
    for (const int laterMonth : {1, 3}) {
        SCOPED_TRACE(laterMonth);
        const TimeRecord other = makeRecord(utc(2025, 1, 5, 9), utc(2025, 1, 5, 10));
        const TimeRecord first = makeRecord(utc(2025, 2, 5, 9), utc(2025, 2, 5, 10));
        TimeRecord later = first;
        later.setStartTime(utc(2025, laterMonth, 6, 9));
        later.setEndTime(utc(2025, laterMonth, 6, 10));

        saveRecords({other, first, later});

        EXPECT_EQ(progress.last(), 3);
        EXPECT_TRUE(keysIn(monthFile(2025, 2)).empty());
        EXPECT_EQ(onDisk(), byId({other, later}));
        for (const TimeRecord& record : {other, later})
            store.deleteRecord(record);
        ASSERT_TRUE(onDisk().isEmpty());
    }
}

// A write through many months keeps none of their documents in memory but those it found there;
// the records stay readable through the same store, and its next write to such a month reads the
// file again rather than overwrite it with less.
TEST_F(BatchedRecordWritesTest, ManyMonthsWrittenLeaveOnlyTheDocumentsCachedBefore) {
    const TimeRecord current = makeRecord(utc(2025, 3, 5, 9), utc(2025, 3, 5, 10));
    store.saveRecord(current);
    ASSERT_EQ(store.monthCache().cachedMonthKeys(), QStringList{"2025-03"});

    QList<TimeRecord> records;
    for (int month = 0; month < 20; ++month) {
        const QDateTime start = utc(2023 + month / 12, 1 + month % 12, 3, 9);
        records << makeRecord(start, start.addSecs(600))
                << makeRecord(start.addDays(1), start.addDays(1).addSecs(60));
    }
    records << makeRecord(utc(2025, 3, 6, 9), utc(2025, 3, 6, 10));
    saveRecords(records);
    EXPECT_EQ(store.monthCache().cachedMonthKeys(), QStringList{"2025-03"});

    EXPECT_EQ(store.loadRecords(utc(2023, 5, 1, 12), utc(2023, 5, 31, 23)).size(), 2);
    const TimeRecord later = makeRecord(utc(2023, 5, 20, 9), utc(2023, 5, 20, 10));
    store.saveRecord(later);
    EXPECT_EQ(AutomergeStorageService(folder, {}, QTimeZone::utc())
                  .loadRecords(utc(2023, 5, 1, 12), utc(2023, 5, 31, 23))
                  .size(),
              3);
    EXPECT_EQ(onDisk().size(), records.size() + 2);
}

// Once work has gone through many months, those whose documents left memory are known by their
// filters only, as at start-up: that is what gives the memory back. An edit or delete of a record in
// such a month must still find it there, or a moved record would stay behind as a second copy and a
// deleted one would come back.
TEST_F(BatchedRecordWritesTest, MonthsLeftBehindByLongWorkStillHoldTheirRecordsForEdits) {
    QList<TimeRecord> history;
    for (int month = 0; month < 24; ++month) {
        for (int day = 1; day <= 3; ++day) {
            const QDateTime start = utc(2023 + month / 12, 1 + month % 12, day, 9);
            history << makeRecord(start, start.addSecs(600));
        }
    }
    const TimeRecord& moved = history[3];
    const TimeRecord& edited = history[6];
    const TimeRecord& deleted = history[9];
    const std::vector<std::pair<const char*, std::function<void(AutomergeStorageService&)>>> ways{
        {"an import", [&](AutomergeStorageService& store) { store.saveRecords(history, {}); }},
        {"a read of the whole history",
         [&](AutomergeStorageService& store) {
             AutomergeStorageService(store.storagePath(), {}, QTimeZone::utc()).saveRecords(history, {});
             ASSERT_EQ(store.loadRecords(utc(2023, 1, 1, 0), utc(2024, 12, 31, 23)).size(), history.size());
         }},
        {"a read of the records an earlier read kept",
         [&](AutomergeStorageService& store) {
             AutomergeStorageService earlier(store.storagePath(), {}, QTimeZone::utc());
             earlier.saveRecords(history, {});
             earlier.loadAllRecords();
             ASSERT_EQ(store.loadRecords(utc(2023, 1, 1, 0), utc(2024, 12, 31, 23)).size(), history.size());
             ASSERT_FALSE(store.monthCache().cachedMonthKeys().contains("2024-12")) << "no document was read";
         }},
    };
    for (const auto& [way, goThrough] : ways) {
        SCOPED_TRACE(way);
        QTemporaryDir data;
        AutomergeStorageService store(data.path(), {}, QTimeZone::utc());
        goThrough(store);
        EXPECT_TRUE(store.recordMonthIndex().isIndexed("2023-02"));
        EXPECT_FALSE(store.recordMonthIndex().listsRecordsOf("2023-02"));
        EXPECT_TRUE(store.recordMonthIndex().monthsOf(moved.id()).isEmpty());

        TimeRecord movedNow = moved;
        movedNow.setStartTime(utc(2024, 6, 20, 9));
        movedNow.setEndTime(utc(2024, 6, 20, 10));
        store.updateRecord(movedNow);
        TimeRecord editedNow = edited;
        editedNow.setComment(QStringLiteral("checked again"));
        store.updateRecord(editedNow);
        // Deleted from a sheet where its start was changed but not saved: only the index knows where
        // the stored copy lies.
        TimeRecord deletedAsShown = deleted;
        deletedAsShown.setStartTime(utc(2023, 5, 2, 9));
        store.deleteRecord(deletedAsShown);

        QList<TimeRecord> expected = history;
        expected.removeAt(9);
        expected[6] = editedNow;
        expected[3] = movedNow;
        const QList<TimeRecord> stored =
            AutomergeStorageService(data.path(), {}, QTimeZone::utc()).loadAllRecords();
        EXPECT_EQ(byId(stored), byId(expected));
        const auto keysOf = [&](int year, int month) {
            return AutomergeDocument::load(testing::readFile(store.layout().recordDocumentPath(year, month)))
                ->keys(automerge::ROOT);
        };
        EXPECT_EQ(keysOf(2023, 2).size(), 2u) << "the moved record left February";
        EXPECT_EQ(keysOf(2023, 4).size(), 2u) << "the deleted record left April";
        EXPECT_EQ(keysOf(2024, 6).size(), 4u);
    }
}

} // namespace
} // namespace quorva
