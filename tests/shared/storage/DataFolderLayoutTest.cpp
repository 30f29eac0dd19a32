#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/DataFolderLayout.h"

namespace quorva {
namespace {

using testing::utc;
using testing::writeFile;

TEST(DataFolderLayoutTest, PathsAndMonthKeys) {
    const DataFolderLayout layout("/data");
    EXPECT_EQ(layout.tagsDocumentPath(), "/data/tags.automerge");
    EXPECT_EQ(layout.recordDocumentPath(2025, 3), "/data/records/2025/03.automerge");
    EXPECT_EQ(layout.recoveryDocumentPath(2025, 3), "/data/records/2025/03.recovery.automerge");
    EXPECT_EQ(layout.imageDirectoryPath(2025, 3), "/data/records/2025/03");
    EXPECT_EQ(DataFolderLayout::monthKey(2025, 3), "2025-03");
    EXPECT_EQ(layout.recordDocumentPath(987, 12), "/data/records/987/12.automerge");
    EXPECT_EQ(DataFolderLayout::monthKey(987, 12), "0987-12");
}

TEST(DataFolderLayoutTest, ParseMonthKey) {
    const struct {
        const char* text;
        std::optional<YearMonth> expected;
    } cases[] = {
        {"2025-03", YearMonth{2025, 3}},  {"2025-3", YearMonth{2025, 3}},    {"2025--03", YearMonth{2025, 3}},
        {"2025-13", YearMonth{2025, 13}}, {"+2025-+03", YearMonth{2025, 3}}, {"2025", std::nullopt},
        {"2025-03-01", std::nullopt},     {"2025-xx", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataFolderLayout::parseMonthKey(c.text), c.expected) << c.text;
}

TEST(DataFolderLayoutTest, MonthsBetween) {
    const QTimeZone berlin("Europe/Berlin");
    const struct {
        QDateTime start, end;
        std::vector<YearMonth> expected;
    } cases[] = {
        // 31 January 23:00 to 1 March 00:10 local time.
        {utc(2025, 1, 31, 22, 0), utc(2025, 2, 28, 23, 10), {{2025, 1}, {2025, 2}, {2025, 3}}},
        {utc(2024, 12, 20, 12), utc(2025, 1, 5, 12), {{2024, 12}, {2025, 1}}},
        {utc(2025, 4, 2, 12), utc(2025, 4, 28, 12), {{2025, 4}}},
        {utc(2025, 4, 2, 12), utc(2025, 3, 28, 12), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataFolderLayout::monthsBetween(c.start, c.end, berlin), c.expected)
            << c.start.toString(Qt::ISODate).toStdString();
}

TEST(DataFolderLayoutTest, MonthScanReadsOnlyMonthFiles) {
    QTemporaryDir folder;
    const DataFolderLayout layout(folder.path());
    EXPECT_TRUE(layout.monthFilesOnDisk().empty());

    const QString year = folder.path() + "/records/2025/";
    for (const char* name :
         {"03.automerge", "03.recovery.automerge", "3.automerge", "13.automerge", "notes.txt", "03.json",
          "03 2.automerge", "03.Automerge", ".DS_Store", "04.recovery.automerge"})
        writeFile(year + name, "x");
    QDir().mkpath(folder.path() + "/records/misc");
    writeFile(folder.path() + "/records/misc/01.automerge", "x");
    writeFile(folder.path() + "/records/2024", "a plain file, no folder");

    std::vector<YearMonth> months = layout.monthFilesOnDisk();
    std::sort(months.begin(), months.end());
    EXPECT_EQ(months, (std::vector<YearMonth>{{2025, 3}, {2025, 4}, {2025, 13}}));
}

TEST(DataFolderLayoutTest, StoreWithoutFolderUsesDocumentsAndCreatesNothing) {
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quorva");
    const bool existedBefore = QFileInfo::exists(expected);
    const AutomergeStorageService store;
    EXPECT_EQ(store.storagePath(), expected);
    EXPECT_EQ(store.storageURL(), QUrl::fromLocalFile(expected));
    EXPECT_EQ(QFileInfo::exists(expected), existedBefore);
}

} // namespace
} // namespace quorva
