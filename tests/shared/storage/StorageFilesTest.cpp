#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "StorageTestSupport.h"
#include "shared/storage/StorageFiles.h"

namespace quorva {
namespace {

TEST(StorageFilesTest, StampOfMissingAndExistingFiles) {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.automerge");
    EXPECT_FALSE(StorageFiles::stamp(path));
    EXPECT_FALSE(StorageFiles::stamp(folder.filePath("missing/deeper/a.automerge")));
    StorageFiles::writeAtomically(path, "12345");
    const std::optional<FileStamp> stamp = StorageFiles::stamp(path);
    ASSERT_TRUE(stamp);
    EXPECT_TRUE(stamp->isExaminable());
    EXPECT_EQ(stamp->size, 5);
    EXPECT_EQ(stamp->mtimeNanoseconds / 1000000, QFileInfo(path).lastModified().toMSecsSinceEpoch());
}

// A reader compares stamps to notice other writers; two writes of the same size in quick succession
// must not look alike.
TEST(StorageFilesTest, SameSizeRewritesChangeTheStamp) {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.automerge");
    StorageFiles::writeAtomically(path, "aaaa");
    std::optional<FileStamp> previous = StorageFiles::stamp(path);
    for (int i = 0; i < 50; ++i) {
        StorageFiles::writeAtomically(path, i % 2 ? "aaaa" : "bbbb");
        const std::optional<FileStamp> current = StorageFiles::stamp(path);
        ASSERT_NE(current, previous) << "rewrite " << i;
        EXPECT_GT(current->mtimeNanoseconds, previous->mtimeNanoseconds);
        previous = current;
    }
    EXPECT_EQ(testing::readFile(path), QByteArray("aaaa"));
}

// Only "no such file" means absent. A file whose attributes cannot be read is reported as such, or
// callers would treat it as missing and write over it.
TEST(StorageFilesTest, UnexaminableFileIsNotMissing) {
    QTemporaryDir folder;
    const QString loop = folder.filePath("loop.automerge");
    ASSERT_EQ(::symlink(loop.toUtf8().constData(), loop.toUtf8().constData()), 0);
    const std::optional<FileStamp> stamp = StorageFiles::stamp(loop);
    ASSERT_TRUE(stamp);
    EXPECT_FALSE(stamp->isExaminable());
    EXPECT_EQ(stamp->statError, ELOOP);

    try {
        StorageFiles::readAll(loop);
        FAIL() << "read a symbolic link loop";
    } catch (const std::system_error& error) {
        EXPECT_FALSE(StorageFiles::isMissingFile(error));
    }
    try {
        StorageFiles::readAll(folder.filePath("missing"));
        FAIL() << "read a missing file";
    } catch (const std::system_error& error) {
        EXPECT_TRUE(StorageFiles::isMissingFile(error));
    }
}

TEST(StorageFilesTest, AtomicWriteKeepsModeAndLeavesNoTemporaryFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.automerge");
    StorageFiles::writeAtomically(path, "one");
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0640), 0);
    StorageFiles::writeAtomically(path, "two");
    struct stat info;
    ASSERT_EQ(::stat(path.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"a.automerge"});
}

// A write that replaces only the file its writer read: one another program is writing into in place
// since, or one made where there was none, stays whole at the path, and no temporary file is left.
TEST(StorageFilesTest, AWriteOverTheFileReadLeavesAFileChangedSinceInPlace) {
    QTemporaryDir folder;
    const QString path = folder.filePath("tags.automerge");
    testing::writeFile(path, "as read");
    const std::optional<FileStamp> read = StorageFiles::stamp(path);
    StorageFiles::PreparedWrite write = StorageFiles::prepareWrite(path, "merged");
    QFile inPlace(path);
    ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite | QIODevice::Truncate));
    inPlace.write("first half of another machine's");
    inPlace.flush();
    EXPECT_THROW(StorageFiles::putInPlaceOver(write, read), StorageFiles::ChangedMeanwhile);
    inPlace.write(" file");
    inPlace.close();
    EXPECT_EQ(testing::readFile(path), QByteArray("first half of another machine's file"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tags.automerge"});

    StorageFiles::PreparedWrite again = StorageFiles::prepareWrite(path, "merged");
    const FileStamp written = StorageFiles::putInPlaceOver(again, StorageFiles::stamp(path));
    EXPECT_EQ(StorageFiles::stamp(path), written);
    EXPECT_EQ(testing::readFile(path), QByteArray("merged"));

    const QString made = folder.filePath("made.automerge");
    StorageFiles::PreparedWrite none = StorageFiles::prepareWrite(made, "ours");
    testing::writeFile(made, "theirs");
    EXPECT_THROW(StorageFiles::putInPlaceOver(none, std::nullopt), StorageFiles::ChangedMeanwhile);
    EXPECT_EQ(testing::readFile(made), QByteArray("theirs"));
}

TEST(StorageFilesTest, AtomicWriteThroughASymbolicLinkKeepsTheLink) {
    QTemporaryDir folder;
    const QString target = folder.filePath("elsewhere.automerge");
    const QString link = folder.filePath("a.automerge");
    StorageFiles::writeAtomically(target, "old");
    ASSERT_EQ(::symlink(target.toUtf8().constData(), link.toUtf8().constData()), 0);
    StorageFiles::writeAtomically(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testing::readFile(target), QByteArray("new"));
}

TEST(StorageFilesTest, FailedWriteKeepsTheOldFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.automerge");
    StorageFiles::writeAtomically(path, "old");
    {
        const testing::FileSizeLimit limit(4);
        EXPECT_THROW(StorageFiles::writeAtomically(path, "much longer content"), std::system_error);
    }
    EXPECT_EQ(testing::readFile(path), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"a.automerge"});
}

// Several files prepared at once take their places only when told, in the order chosen; one never put
// in place leaves its target as it was and nothing beside it.
TEST(StorageFilesTest, PreparedWritesTakeTheirPlacesOnlyWhenPut) {
    QTemporaryDir folder;
    const QString first = folder.filePath("a.automerge");
    const QString second = folder.filePath("b.automerge");
    StorageFiles::writeAtomically(second, "old");
    {
        StorageFiles::PreparedWrite a = StorageFiles::prepareWrite(first, "new a");
        StorageFiles::PreparedWrite b = StorageFiles::prepareWrite(second, "new b");
        EXPECT_FALSE(QFile::exists(first));
        EXPECT_EQ(testing::readFile(second), "old");

        StorageFiles::putInPlace(a);
        EXPECT_EQ(testing::readFile(first), "new a");
        EXPECT_THROW(StorageFiles::putInPlace(a), std::system_error) << "a write goes in place once";
    }
    EXPECT_EQ(testing::readFile(second), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.automerge", "b.automerge"}));
}

TEST(StorageFilesTest, EnsureDirectoryCreatesEveryLevel) {
    QTemporaryDir folder;
    const QString nested = folder.filePath("a/b/c");
    StorageFiles::ensureDirectoryExists(nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_NO_THROW(StorageFiles::ensureDirectoryExists(nested));
}

// Inside a data folder only the levels below it are made: the data folder itself gone, the year
// folder a write wants is not made, and neither is the data folder.
TEST(StorageFilesTest, FoldersWithinADataFolderAreMadeOnlyWhileItIsThere) {
    QTemporaryDir parent;
    const QString data = parent.filePath("Quorva");
    const QString year = data + "/records/2025";
    EXPECT_THROW(StorageFiles::ensureDirectoryExistsWithin(data, year), std::system_error);
    EXPECT_THROW(StorageFiles::ensureDirectoryExistsWithin(data, data), std::system_error);
    EXPECT_FALSE(QFileInfo::exists(data));

    ASSERT_TRUE(QDir().mkdir(data));
    StorageFiles::ensureDirectoryExistsWithin(data, year);
    EXPECT_TRUE(QFileInfo(year).isDir());
    EXPECT_THROW(StorageFiles::ensureDirectoryExistsWithin(year, data), std::system_error) << "outside";
}

} // namespace
} // namespace quorva
