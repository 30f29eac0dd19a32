/*
 * Checks how the number in a folder's .quorva-version file decides what StorageVersionMarker does
 * with that folder. Each test puts raw bytes, or nothing, into a temporary folder, calls status or
 * writeCurrent, and compares either the reported status or the exact bytes left behind. A missing
 * or lower number ends up as "1\n", a current one keeps its own spelling, and a higher or
 * unreadable one makes writeCurrent throw and leave the marker as it was.
 */
#include "shared/storage/StorageVersionMarker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <system_error>

using quorva::StorageVersionMarker;
using Status = StorageVersionMarker::Status;

namespace {

// Uses EXPECT_TRUE because a fatal gtest assertion needs a function returning void. If the open
// fails, the test is marked failed and the caller goes on with an empty array.
QByteArray readMarker(const QString& folder) {
    QFile file(folder + "/.quorva-version");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// WriteOnly truncates, so the file holds exactly these bytes, and the QFile destructor flushes and
// closes it before the caller reads it back. A failed ASSERT_TRUE leaves this helper only; the
// calling test carries on.
void writeMarker(const QString& folder, const QByteArray& bytes) {
    QFile file(folder + "/.quorva-version");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(StorageVersionMarker, AbsentMarkerIsWrittenAsOneAndALineFeed) {
    QTemporaryDir dir;
    EXPECT_EQ(StorageVersionMarker::status(dir.path()), Status::absent());
    StorageVersionMarker::writeCurrent(dir.path());
    EXPECT_EQ(readMarker(dir.path()), QByteArray("1\n"));
    EXPECT_EQ(StorageVersionMarker::status(dir.path()), Status::present(1));
}

TEST(StorageVersionMarker, MissingFolderIsCreatedWithItsParents) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/a/b/Quorva";
    StorageVersionMarker::writeCurrent(folder);
    EXPECT_EQ(readMarker(folder), QByteArray("1\n"));
}

struct MarkerCase {
    const char* content;
    Status status;
};

class StorageVersionMarkerContent : public testing::TestWithParam<MarkerCase> {};

TEST_P(StorageVersionMarkerContent, ReadsAsExpected) {
    QTemporaryDir dir;
    writeMarker(dir.path(), GetParam().content);
    EXPECT_EQ(StorageVersionMarker::status(dir.path()), GetParam().status);
}

// Whitespace around the number and a leading sign are accepted, but whitespace inside it ("1 2")
// or a fraction is not. 9223372036854775807 is the largest signed 64-bit value and is kept; one
// more is unreadable instead of wrapping to a negative, which would look like an older version and
// be replaced.
INSTANTIATE_TEST_SUITE_P(
    Table, StorageVersionMarkerContent,
    testing::Values(MarkerCase{"1", Status::present(1)}, MarkerCase{"1\n", Status::present(1)},
                    MarkerCase{"  \n\n 1 \n\n", Status::present(1)}, MarkerCase{"+1", Status::present(1)},
                    MarkerCase{"0\n", Status::present(0)}, MarkerCase{"-3", Status::present(-3)},
                    MarkerCase{"2\n", Status::present(2)},
                    MarkerCase{"9223372036854775807", Status::present(9223372036854775807LL)},
                    MarkerCase{"9223372036854775808", Status::unreadable()},
                    MarkerCase{"", Status::unreadable()}, MarkerCase{" \n\t ", Status::unreadable()},
                    MarkerCase{"abc", Status::unreadable()}, MarkerCase{"1.0", Status::unreadable()},
                    MarkerCase{"1 2", Status::unreadable()}, MarkerCase{"+", Status::unreadable()},
                    MarkerCase{"\xff\xfe", Status::unreadable()}));

// The comparison is on bytes, not on the parsed number: "+1" reads as 1, which is current, so it
// must not be normalised to "1\n".
TEST(StorageVersionMarker, CurrentVersionIsLeftUntouched) {
    for (const QByteArray& content : {QByteArray("1"), QByteArray(" 1 \n\n"), QByteArray("+1")}) {
        QTemporaryDir dir;
        writeMarker(dir.path(), content);
        StorageVersionMarker::writeCurrent(dir.path());
        EXPECT_EQ(readMarker(dir.path()), content);
    }
}

TEST(StorageVersionMarker, OlderVersionIsReplaced) {
    for (const QByteArray& content : {QByteArray("0"), QByteArray("-3\n")}) {
        QTemporaryDir dir;
        writeMarker(dir.path(), content);
        StorageVersionMarker::writeCurrent(dir.path());
        EXPECT_EQ(readMarker(dir.path()), QByteArray("1\n"));
    }
}

TEST(StorageVersionMarker, NewerVersionIsNeverOverwritten) {
    QTemporaryDir dir;
    writeMarker(dir.path(), "2\n");
    try {
        StorageVersionMarker::writeCurrent(dir.path());
        // Reached only when nothing was thrown; without it a call that returned normally would
        // skip the checks in the handler.
        FAIL() << "expected a WriteError";
    } catch (const StorageVersionMarker::WriteError& error) {
        EXPECT_EQ(error, StorageVersionMarker::WriteError::newerVersion(2));
        EXPECT_STREQ(error.what(), ".quorva-version names storage version 2, newer than 1");
    }
    EXPECT_EQ(readMarker(dir.path()), QByteArray("2\n"));
}

// An existing but empty file counts as unreadable, not as absent, so writeCurrent refuses it
// instead of filling it in.
TEST(StorageVersionMarker, UnreadableMarkerIsNeverOverwritten) {
    for (const QByteArray& content :
         {QByteArray(""), QByteArray("  \n"), QByteArray("abc"), QByteArray("1.0")}) {
        QTemporaryDir dir;
        writeMarker(dir.path(), content);
        try {
            StorageVersionMarker::writeCurrent(dir.path());
            FAIL() << "expected a WriteError for " << content.constData();
        } catch (const StorageVersionMarker::WriteError& error) {
            EXPECT_EQ(error, StorageVersionMarker::WriteError::unreadable());
            EXPECT_STREQ(error.what(), ".quorva-version is not a version number");
        }
        EXPECT_EQ(readMarker(dir.path()), content);
    }
}

TEST(StorageVersionMarker, FolderAtTheMarkerPathIsUnreadable) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(".quorva-version"));
    EXPECT_EQ(StorageVersionMarker::status(dir.path()), Status::unreadable());
    EXPECT_THROW(StorageVersionMarker::writeCurrent(dir.path()), StorageVersionMarker::WriteError);
    EXPECT_TRUE(QFileInfo(dir.path() + "/.quorva-version").isDir());
}

TEST(StorageVersionMarker, FolderThatCannotBeCreatedGivesTheSystemError) {
    QTemporaryDir dir;
    // A regular file stands where a parent folder is needed, so creating the folder below it must
    // fail.
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(StorageVersionMarker::writeCurrent(dir.path() + "/file/Quorva"), std::system_error);
}
