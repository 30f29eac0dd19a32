/*
 * Checks how a data folder's paths and month keys are formed and parsed, then how the layout reads
 * a real directory tree. The early tests need only strings and dates, while the later ones fill
 * temporary folders with stray files and symbolic links and ask which months exist and which data
 * files lead to another. The last test builds a store with no folder given and checks where it
 * points without letting it create anything. The link test calls the POSIX symlink function
 * directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/DataFolderLayout.h"

namespace quorva {
namespace {

using testing::utc;
using testing::writeFile;

// Months have two digits everywhere, but the year is padded only in the key: year 987 gives the
// folder "987" and the key "0987-12".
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

// Parsing is lenient: signs and a doubled dash are accepted, and the month is not range checked,
// so "2025-13" yields month 13. Callers cannot take a parsed month to be within 1 to 12. Exactly
// two numeric parts are needed, so "2025" and "2025-03-01" both fail.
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

// Months are counted in the given zone, with both end months included. In the first case the end
// is still 28 February in UTC, but Berlin is an hour ahead, so March is added. An end in an
// earlier month than the start gives an empty list.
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
    // With no records folder yet, the scan returns an empty list.
    EXPECT_TRUE(layout.monthFilesOnDisk().empty());

    const QString year = folder.path() + "/records/2025/";
    // Three of these names stand for month 3, yet it is listed once, and a recovery file alone is
    // enough for month 4. Names with an automerge ending that give no month go to the second list;
    // the text, JSON and .DS_Store files go to neither.
    for (const char* name :
         {"03.automerge", "03.recovery.automerge", "3.automerge", "13.automerge", "notes.txt", "03.json",
          "03 2.automerge", "03.Automerge", ".DS_Store", "04.recovery.automerge"})
        writeFile(year + name, "x");
    // A folder whose name is no year, and a plain file where a year folder would be, must add
    // nothing to either list.
    QDir().mkpath(folder.path() + "/records/misc");
    writeFile(folder.path() + "/records/misc/01.automerge", "x");
    writeFile(folder.path() + "/records/2024", "a plain file, no folder");

    QStringList others;
    std::vector<YearMonth> months = layout.monthFilesOnDisk(&others);
    // Both results are sorted before comparing, so the test does not depend on the order of the
    // scan.
    std::sort(months.begin(), months.end());
    EXPECT_EQ(months, (std::vector<YearMonth>{{2025, 3}, {2025, 4}, {2025, 13}}));
    others.sort();
    EXPECT_EQ(others, (QStringList{year + "03 2.automerge", year + "03.Automerge"}));
}

// A data file that is a link to another of the folder's automerge files, where writing through it
// would put one month's records into another's file.
TEST(DataFolderLayoutTest, LinksToOtherDataFiles) {
    QTemporaryDir root;
    const QString folder = root.path() + "/Data";
    const DataFolderLayout layout(folder);
    const QString year = folder + "/records/2026/";
    writeFile(year + "11.automerge", "x");
    writeFile(year + "10.automerge", "x");
    writeFile(year + "notes.txt", "x");
    writeFile(year + "12 (1).automerge", "x");
    writeFile(folder + "/records/2025/12.automerge", "x");
    writeFile(folder + "/old/12.automerge", "x");
    writeFile(root.path() + "/Synced/12.automerge", "x");
    // The target comes first, then the place of the link. A relative target is resolved from the
    // link's own directory. A failed assertion leaves only the lambda, not the whole test.
    const auto link = [](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(target.toUtf8().constData(), at.toUtf8().constData()), 0) << at.toStdString();
    };
    link("11.automerge", year + "12.automerge");
    link(folder + "/records/2025/12.automerge", year + "09.automerge");
    link("07.automerge", year + "08.automerge");
    link("12 (1).automerge", year + "06.automerge");
    link("notes.txt", year + "05.automerge");
    link(root.path() + "/Synced/12.automerge", year + "04.automerge");
    // Leads from records/2026 up to the data folder's old directory: inside the folder, but
    // outside records, so it does not count as a data file.
    link("../../old/12.automerge", year + "03.automerge");
    // A chain of two links: 02.automerge leads to 02.link and on to 10.automerge. The expected
    // answer is the final file, not the step between.
    link("10.automerge", year + "02.link");
    link("02.link", year + "02.automerge");
    link("records/2026/10.automerge", folder + "/tags.automerge");
    link("2026", folder + "/records/2027");

    // The expected value is the target's path relative to the data folder, or nullopt if the path
    // leads to no other data file. A target needs no valid month name: "12 (1).automerge" counts.
    const struct {
        QString path;
        std::optional<QString> linked;
    } cases[] = {
        {year + "12.automerge", "records/2026/11.automerge"},
        {year + "09.automerge", "records/2025/12.automerge"},
        // A link whose file does not exist yet: a write would make it there.
        {year + "08.automerge", "records/2026/07.automerge"},
        {year + "06.automerge", "records/2026/12 (1).automerge"},
        {year + "02.automerge", "records/2026/10.automerge"},
        {folder + "/tags.automerge", "records/2026/10.automerge"},
        // Through a year folder that is a link to another.
        {folder + "/records/2027/11.automerge", "records/2026/11.automerge"},
        {folder + "/records/2027/01.automerge", "records/2026/01.automerge"},
        // Links to what is no data file of this folder, and no links.
        {year + "05.automerge", std::nullopt},
        {year + "04.automerge", std::nullopt},
        {year + "03.automerge", std::nullopt},
        {year + "11.automerge", std::nullopt},
        {year + "01.automerge", std::nullopt},
        {folder + "/records/2025/12.automerge", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.otherDataFileLinkedFrom(c.path), c.linked) << c.path.toStdString();
    // The same when the data folder is reached through a link of its own.
    link(folder, root.path() + "/Reached");
    EXPECT_EQ(DataFolderLayout(root.path() + "/Reached")
                  .otherDataFileLinkedFrom(root.path() + "/Reached/records/2026/12.automerge"),
              QString("records/2026/11.automerge"));
    // An ordinary file must not look linked merely because the folder above it is reached through
    // a link, so the folder's own link has to be discounted.
    EXPECT_EQ(DataFolderLayout(root.path() + "/Reached")
                  .otherDataFileLinkedFrom(root.path() + "/Reached/records/2026/11.automerge"),
              std::nullopt);
}

TEST(DataFolderLayoutTest, StoreWithoutFolderUsesDocumentsAndCreatesNothing) {
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quorva");
    // Taken before the store is built, because this is the user's real documents location and the
    // folder may already exist there. The test can therefore only require that its existence does
    // not change.
    const bool existedBefore = QFileInfo::exists(expected);
    const AutomergeStorageService store;
    EXPECT_EQ(store.storagePath(), expected);
    EXPECT_EQ(store.storageURL(), QUrl::fromLocalFile(expected));
    EXPECT_EQ(QFileInfo::exists(expected), existedBefore);
}

} // namespace
} // namespace quorva
