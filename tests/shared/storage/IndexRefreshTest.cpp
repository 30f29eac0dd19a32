#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"

namespace quorva {
namespace {

using testing::makeRecord;
using testing::utc;

class IndexRefreshTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    AutomergeStorageService store{folder.path(), {}, QTimeZone::utc()};
};

// A month whose files another process deleted while this store holds its document is written back
// by the next update's refresh: a month is emptied by deleting its records, not its file.
TEST_F(IndexRefreshTest, MonthWhoseFilesWereDeletedIsWrittenBackFromWhatTheStoreHolds) {
    const TimeRecord march = makeRecord(utc(2025, 3, 1, 12));
    store.saveRecord(march);
    store.saveRecord(makeRecord(utc(2025, 4, 1, 12)));
    ASSERT_TRUE(store.recordMonthIndex().isIndexed("2025-03"));

    QFile::remove(store.layout().recordDocumentPath(2025, 3));
    store.updateRecord(makeRecord(utc(2025, 4, 2, 12)));
    EXPECT_TRUE(QFileInfo(store.layout().recordDocumentPath(2025, 3)).isFile());
    EXPECT_EQ(store.recordMonthIndex().monthsOf(march.id()), QSet<QString>{"2025-03"});
    EXPECT_TRUE(
        AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).loadAllRecords().contains(march));
    EXPECT_FALSE(store.monthCache().isAheadOfFiles("2025-03"));
}

// An update consolidates, on its way, a month that waits for it: the recovery copy goes once its
// content is in the month document.
TEST_F(IndexRefreshTest, UpdateConsolidatesOtherMonths) {
    const TimeRecord january = makeRecord(utc(2025, 1, 10, 12));
    testing::writeMonthDocument(store.layout().recoveryDocumentPath(2025, 1), {january});
    store.updateRecord(makeRecord(utc(2025, 3, 1, 12)));
    EXPECT_TRUE(QFileInfo(store.layout().recordDocumentPath(2025, 1)).isFile());
    EXPECT_FALSE(QFileInfo::exists(store.layout().recoveryDocumentPath(2025, 1)));
    EXPECT_TRUE(
        AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).loadAllRecords().contains(january));
}

TEST_F(IndexRefreshTest, RecordsInSeveralMonths) {
    TimeRecord record = makeRecord(utc(2025, 3, 1, 12));
    const TimeRecord alone = makeRecord(utc(2025, 2, 1, 12));
    testing::writeMonthDocument(store.layout().recordDocumentPath(2025, 3), {record});
    record.setStartTime(utc(2025, 1, 1, 12));
    testing::writeMonthDocument(store.layout().recordDocumentPath(2025, 1), {record});
    testing::writeMonthDocument(store.layout().recordDocumentPath(2025, 2), {alone});

    const QHash<QUuid, QStringList> multiple = store.recordIdsInMultipleMonths();
    ASSERT_EQ(multiple.size(), 1);
    EXPECT_EQ(multiple.value(record.id()), (QStringList{"2025-01", "2025-03"}));
}

} // namespace
} // namespace quorva
