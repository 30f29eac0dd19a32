#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/ConflictResolutionService.h"

namespace quorva {
namespace {

using testing::makeRecord;
using testing::utc;

// A hang is the fault these tests look for: end the whole test program instead of waiting for ever.
class HangGuard {
public:
    HangGuard() { ::alarm(60); }
    ~HangGuard() { ::alarm(0); }
};

void makeFifo(const QString& path) {
    StorageFiles::ensureDirectoryExists(path.left(path.lastIndexOf(QLatin1Char('/'))));
    ASSERT_EQ(::mkfifo(path.toUtf8().constData(), 0644), 0);
}

void makeSymlink(const QString& target, const QString& path) {
    StorageFiles::ensureDirectoryExists(path.left(path.lastIndexOf(QLatin1Char('/'))));
    ASSERT_EQ(::symlink(target.toUtf8().constData(), path.toUtf8().constData()), 0);
}

// A file that claims a gigabyte but takes no room on disk.
void makeSparseFile(const QString& path, qint64 size) {
    StorageFiles::ensureDirectoryExists(path.left(path.lastIndexOf(QLatin1Char('/'))));
    const int fd = ::open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

void setAge(const QString& path, qint64 seconds) {
    const qint64 when = QDateTime::currentSecsSinceEpoch() - seconds;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Whatever stands at a month's path that is not a regular file of sane size is reported as unreadable
// and left alone, and writes go to the recovery copy, as for any unreadable month; nothing blocks or
// reads without end.
TEST(SpecialFilesTest, MonthPathThatIsNoRegularFileIsUnreadableNotAHang) {
    HangGuard guard;
    enum class Kind { fifo, devZero, sparse };
    const struct {
        const char* name;
        Kind kind;
        const char* reason;
    } cases[] = {
        {"fifo", Kind::fifo, "not a regular file"},
        {"symbolic link to /dev/zero", Kind::devZero, "not a regular file"},
        {"1 GiB sparse file", Kind::sparse, "larger than 256 MiB"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        QTemporaryDir folder;
        AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
        const TimeRecord good = makeRecord(utc(2024, 6, 5, 12), utc(2024, 6, 5, 13));
        store.saveRecord(good);
        // An old month: every full read passes it.
        const QString path = store.layout().recordDocumentPath(2019, 2);
        switch (item.kind) {
        case Kind::fifo:
            makeFifo(path);
            break;
        case Kind::devZero:
            makeSymlink(QStringLiteral("/dev/zero"), path);
            break;
        case Kind::sparse:
            makeSparseFile(path, qint64(1) << 30);
            break;
        }

        AutomergeStorageService reader(folder.path(), {}, QTimeZone::utc());
        EXPECT_EQ(reader.loadAllRecords(), QList<TimeRecord>{good});
        EXPECT_TRUE(reader.loadRunningRecords().isEmpty());
        const QList<UnreadableStorageFile> report = reader.unreadableFiles();
        ASSERT_EQ(report.size(), 1);
        EXPECT_EQ(report[0].month, QStringLiteral("2019-02"));
        EXPECT_TRUE(report[0].reason.contains(QLatin1String(item.reason))) << report[0].reason.toStdString();

        const TimeRecord record = makeRecord(utc(2019, 2, 10, 12), utc(2019, 2, 10, 13));
        reader.saveRecord(record);
        EXPECT_TRUE(QFileInfo::exists(store.layout().recoveryDocumentPath(2019, 2)));
        const QFileInfo kept(path);
        EXPECT_TRUE(item.kind == Kind::sparse ? kept.size() == (qint64(1) << 30) : !kept.isFile());
    }
}

TEST(SpecialFilesTest, TagsFileLinkedToDevZeroIsUnreadable) {
    HangGuard guard;
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    makeSymlink(QStringLiteral("/dev/zero"), store.layout().tagsDocumentPath());
    try {
        store.loadTags();
        FAIL() << "tags read from /dev/zero";
    } catch (const AutomergeStorageError& error) {
        EXPECT_TRUE(error.reason().contains(QLatin1String("not a regular file"))) << error.what();
    }
}

// The repair holds the folder lock while it reads the copies: a FIFO among them must not keep it.
TEST(SpecialFilesTest, FifoNamedLikeAConflictCopyDoesNotBlockTheRepair) {
    HangGuard guard;
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    store.saveRecord(makeRecord(utc(2025, 3, 5, 12), utc(2025, 3, 5, 13)));
    makeFifo(folder.filePath(QStringLiteral("records/2025/03 (1).automerge")));

    const auto result = ConflictResolutionService(folder.path()).resolveConflicts();
    EXPECT_EQ(result.conflictsResolved, 0);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].contains(QLatin1String("not a regular file")))
        << result.errors[0].toStdString();
    EXPECT_EQ(AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).loadAllRecords().size(), 1);
}

// A writer killed between creating its temporary file and renaming it leaves the file behind; the next
// locked save of the same document removes it once no live writer can own it.
TEST(SpecialFilesTest, LockedSavesRemoveStaleTemporaryFiles) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    store.saveRecord(makeRecord(utc(2025, 3, 5, 12), utc(2025, 3, 5, 13)));
    store.saveTags({testing::makeTag(QStringLiteral("Work"))});
    const QString year = folder.filePath(QStringLiteral("records/2025/"));
    const struct {
        QString path;
        qint64 age;
        bool removed;
    } files[] = {
        {year + ".03.automerge.9f3ac01d2e.tmp", 120, true},
        {year + ".03.recovery.automerge.17b.tmp", 3600, true},
        {folder.filePath(QStringLiteral(".tags.automerge.a0b1c2.tmp")), 120, true},
        // A writer may still be working on a recent one.
        {year + ".03.automerge.4c4c.tmp", 5, false},
        // Not the name our writer makes, or another document's.
        {year + ".03.automerge.notes.tmp", 3600, false},
        {year + ".04.automerge.9f3a.tmp", 3600, false},
        {year + "03.automerge.9f3a.tmp", 3600, false},
    };
    for (const auto& file : files) {
        testing::writeFile(file.path, "partial");
        setAge(file.path, file.age);
    }

    store.saveRecord(makeRecord(utc(2025, 3, 6, 12), utc(2025, 3, 6, 13)));
    store.saveTags({testing::makeTag(QStringLiteral("Home"))});
    for (const auto& file : files)
        EXPECT_EQ(QFileInfo::exists(file.path), !file.removed) << file.path.toStdString();
}

} // namespace
} // namespace quorva
