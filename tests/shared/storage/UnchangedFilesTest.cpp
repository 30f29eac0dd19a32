/*
 * Compares file stamps before and after a write that changes nothing, and again after one that
 * does. The stamp covers modification time, size and inode, so rewriting equal bytes would still
 * show as a difference. Tags go through mutateTags and the storage path through CLIConfigService,
 * which must both compare with what is stored before they write.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/CLIConfigService.h"
#include "shared/storage/StorageFiles.h"

namespace quorva {
namespace {

// Every command publishes the storage path and gets or creates its tag; when nothing changes, the
// files must be left as they are, not written and synced again.
TEST(UnchangedFilesTest, TagsFileIsWrittenOnlyWhenATagChanges) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const Tag work = testing::makeTag("Work");
    store.saveTags({work});
    const QString path = DataFolderLayout(folder.path()).tagsDocumentPath();
    const std::optional<FileStamp> written = StorageFiles::stamp(path);
    ASSERT_TRUE(written);

    // A second service stands for the next command: it has to learn from the file that the list is
    // unchanged, as it took no part in the save.
    AutomergeStorageService command(folder.path(), {}, QTimeZone::utc());
    command.mutateTags([](const QList<Tag>& tags) { return tags; });
    EXPECT_EQ(StorageFiles::stamp(path), written);

    Tag renamed = work;
    renamed.setName(QStringLiteral("Client work"));
    command.mutateTags([&](const QList<Tag>&) { return QList<Tag>{renamed}; });
    EXPECT_NE(StorageFiles::stamp(path), written);
    const QList<Tag> stored = AutomergeStorageService(folder.path()).loadTags();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().name(), QStringLiteral("Client work"));
}

// The first write creates the file, the second passes the same path and must leave the stamp
// alone, and the third must be readable.
TEST(UnchangedFilesTest, StoragePathFileIsWrittenOnlyWhenThePathChanges) {
    QTemporaryDir home;
    const CLIConfigService::Places places{home.filePath("share"), home.path()};
    const QString first = home.filePath("data/one");
    CLIConfigService::writeStoragePath(first, places);
    const QString file = CLIConfigService::storagePathFile(places);
    const std::optional<FileStamp> written = StorageFiles::stamp(file);
    ASSERT_TRUE(written);

    CLIConfigService::writeStoragePath(first, places);
    EXPECT_EQ(StorageFiles::stamp(file), written);

    CLIConfigService::writeStoragePath(home.filePath("data/two"), places);
    // The path is read back in its cleaned form, so the expected value is cleaned as well.
    EXPECT_EQ(CLIConfigService::readStoragePath(places), QDir::cleanPath(home.filePath("data/two")));
}

} // namespace
} // namespace quorva
