/*
 * Pins the exact text of the storage errors, and the month lists and kind names derived from
 * reports of unreadable files. The error tests pair an error built by a factory function with its
 * full expected message, then loop over the table comparing what(), so changing a message means
 * changing its row here as well. The report tests pass hand-built values to static functions of
 * UnreadableStorageFile. The tests create no files and need no particular order; two constant URLs
 * are all they share.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/FileStorageError.h"
#include "shared/storage/StorageLockError.h"
#include "shared/storage/UnreadableStorageFile.h"

namespace quorva {
namespace {

// The messages below quote only the last part of the path, 03.automerge, so a folder name
// appearing in the text would fail the comparison.
const QUrl march = QUrl::fromLocalFile("/d/records/2024/03.automerge");
const QUrl marchRecovery = QUrl::fromLocalFile("/d/records/2024/03.recovery.automerge");

TEST(StorageErrorsTest, AutomergeStorageErrorMessages) {
    // The two recordMayBeInUnreadableMonth rows differ only in the number of months: one gives "a
    // month file" and "the file is", two give "one of the month files", a comma-separated list and
    // "the files are".
    const struct {
        AutomergeStorageError error;
        const char* message;
    } cases[] = {
        {AutomergeStorageError::monthUnreadable("2024-03", march, marchRecovery),
         "Records for 2024-03 cannot be saved: 03.automerge and 03.recovery.automerge are both unreadable. "
         "Neither file was changed."},
        {AutomergeStorageError::recordInUnreadableMonth("2024-03", march),
         "The record cannot be deleted: it may be in a month file that cannot be read (2024-03, "
         "03.automerge). "
         "Try again once the file is readable."},
        {AutomergeStorageError::recordMayBeInUnreadableMonth({"2024-03"}),
         "The record cannot be changed: it may be in a month file that cannot be read (2024-03). "
         "Try again once the file is readable."},
        {AutomergeStorageError::recordMayBeInUnreadableMonth({"2024-02", "2024-03"}),
         "The record cannot be changed: it may be in one of the month files that cannot be read "
         "(2024-02, 2024-03). Try again once the files are readable."},
        {AutomergeStorageError::tagsFileUnreadable(QUrl::fromLocalFile("/d/tags.automerge"),
                                                   "the file is empty"),
         "Tags cannot be read or changed: tags.automerge is unreadable (the file is empty). The file was not "
         "changed."},
    };
    // EXPECT_STREQ compares characters, where EXPECT_EQ on two char pointers would compare
    // addresses.
    for (const auto& c : cases)
        EXPECT_STREQ(c.error.what(), c.message);
    // Two errors built separately from the same values must be equal, so equality cannot rest on
    // object identity.
    EXPECT_EQ(AutomergeStorageError::monthUnreadable("2024-03", march, marchRecovery),
              AutomergeStorageError::monthUnreadable("2024-03", march, marchRecovery));
}

TEST(StorageErrorsTest, FileStorageErrorMessages) {
    // The text of this exception must follow the colon unaltered in each row that wraps it; the
    // two not-found rows end with the given path or name instead.
    const std::runtime_error inner("disk full");
    const struct {
        FileStorageError error;
        const char* message;
    } cases[] = {
        {FileStorageError::directoryCreationFailed(inner), "Failed to create directory: disk full"},
        {FileStorageError::fileWriteFailed(inner), "Failed to write file: disk full"},
        {FileStorageError::fileReadFailed(inner), "Failed to read file: disk full"},
        {FileStorageError::fileNotFound("/a/b.json"), "File not found: /a/b.json"},
        {FileStorageError::decodingFailed(inner), "Failed to decode data: disk full"},
        {FileStorageError::encodingFailed(inner), "Failed to encode data: disk full"},
        {FileStorageError::imageWriteFailed(inner), "Failed to write image: disk full"},
        {FileStorageError::imageNotFound("x.jpg"), "Image not found: x.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.error.what(), c.message);
}

// A data folder that takes no writes is told in words, naming the folder; other failures name the
// lock file and the system's number.
TEST(StorageErrorsTest, StorageLockErrorMessages) {
    // The worded messages name the folder part of this path, /d, while the errno messages give the
    // path whole.
    const QString lockFile = "/d/.quorva.writelock.nosync";
    // The errno digits are spelled out in the expected text, so these rows hold only where EIO is
    // 5 and EINTR is 4, as on Linux.
    const std::pair<StorageLockError, const char*> cases[] = {
        {StorageLockError::openFailed(EROFS, lockFile),
         "The data folder /d cannot be written: it is on a read-only disk, so nothing was saved."},
        {StorageLockError::openFailed(EACCES, lockFile),
         "The data folder /d cannot be written: Quorva has no permission to write in it, so nothing was "
         "saved."},
        {StorageLockError::openFailed(EIO, lockFile),
         "Could not open lock file at /d/.quorva.writelock.nosync: errno=5"},
        {StorageLockError::lockFailed(EINTR, lockFile),
         "Could not acquire exclusive lock on /d/.quorva.writelock.nosync: errno=4"},
    };
    for (const auto& [error, message] : cases)
        EXPECT_STREQ(error.what(), message);
}

TEST(UnreadableStorageFileTest, MonthListsOfAReport) {
    using Kind = UnreadableStorageFile::Kind;
    // The rows put 2024-03 before 2023-12 and list 2024-03 twice, so the results show both sorting
    // and the removal of duplicates. The tags row has no month and must add nothing to either
    // list.
    const QList<UnreadableStorageFile> report{
        {Kind::month, QString("2024-03"), march, "r", false, true},
        {Kind::monthRecovery, QString("2024-03"), marchRecovery, "r", false, true},
        {Kind::monthRecovery, QString("2023-12"), QUrl(), "r", true, true},
        {Kind::tags, std::nullopt, QUrl(), "r", false, false},
    };
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(UnreadableStorageFile::monthsWithHiddenRecords(report), (QStringList{"2023-12", "2024-03"}));
    // 2023-12 is left out here because its only row is for a recovery copy, not for the month
    // document itself.
    EXPECT_EQ(UnreadableStorageFile::monthsWithUnreadableDocument(report), QStringList{"2024-03"});
    EXPECT_TRUE(UnreadableStorageFile::hideRecords(report));
    EXPECT_TRUE(UnreadableStorageFile::monthsWithHiddenRecords({}).isEmpty());
    EXPECT_FALSE(UnreadableStorageFile::hideRecords({}));
}

TEST(UnreadableStorageFileTest, KindRawValues) {
    using Kind = UnreadableStorageFile::Kind;
    // This proves only that the two conversions undo each other; a name changed in both directions
    // alike would still pass, which is why some names are also compared with literals below.
    for (Kind kind : {Kind::month, Kind::monthRecovery, Kind::tags, Kind::unrecognisedCopy,
                      Kind::unreadableCopy, Kind::misplacedCopy})
        EXPECT_EQ(UnreadableStorageFile::kindFromRawValue(UnreadableStorageFile::rawValue(kind)), kind);
    EXPECT_EQ(UnreadableStorageFile::rawValue(Kind::monthRecovery), "monthRecovery");
    EXPECT_EQ(UnreadableStorageFile::rawValue(Kind::unrecognisedCopy), "unrecognisedCopy");
    EXPECT_EQ(UnreadableStorageFile::rawValue(Kind::unreadableCopy), "unreadableCopy");
    EXPECT_EQ(UnreadableStorageFile::rawValue(Kind::misplacedCopy), "misplacedCopy");
    // Matching is case-sensitive: a name differing from monthRecovery in a single letter's case
    // yields no kind.
    EXPECT_FALSE(UnreadableStorageFile::kindFromRawValue("monthrecovery"));
    EXPECT_FALSE(UnreadableStorageFile::kindFromRawValue("MonthRecovery"));
}

} // namespace
} // namespace quorva
