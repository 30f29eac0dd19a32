#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/ConflictResolutionService.h"
#include "support/FolderOnDisk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A change the disk had no room for is kept and written once there is room: at the month's next
// write, when its retry is due, and before the program ends. The data folder lies on a small file
// system of its own that the test fills, as a user's disk fills.

namespace quorva {
namespace {

using testing::makeRecord;
using testing::makeTag;
using testing::utc;

class FullDisk : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString disk = root.filePath("disk");
    QString folder = disk + "/Quorva";
    testing::ManualClock clock;
    std::optional<AutomergeStorageService> store;
    bool mounted = false;

    void SetUp() override {
        QDir().mkpath(disk);
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=2m") != 0)
            GTEST_SKIP() << "a file system of its own needs the right to mount one: " << std::strerror(errno);
        mounted = true;
        store.emplace(folder, clock.function(), QTimeZone::utc());
    }
    void TearDown() override {
        store.reset();
        if (mounted)
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }

    // Takes whatever room is left on the disk.
    void fill() {
        const int fd =
            ::open(QFile::encodeName(disk + "/filler").constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray chunk(4096, 'x');
        for (qsizetype size = chunk.size(); size > 0; size /= 2) {
            while (::write(fd, chunk.constData(), size_t(size)) == ssize_t(size)) {
            }
        }
        ::close(fd);
    }
    void makeRoom() { ASSERT_TRUE(QFile::remove(disk + "/filler")); }

    // Read with the engine alone: a store would take in what the store under test kept aside.
    QList<TimeRecord> onDisk() {
        QList<TimeRecord> records;
        for (const auto& [id, record] : test::FolderOnDisk::read(folder).records)
            records.append(record);
        std::sort(records.begin(), records.end(),
                  [](const TimeRecord& a, const TimeRecord& b) { return a.startTime() > b.startTime(); });
        return records;
    }

    // The change the disk refused, told as not saved yet in the system's own words.
    template <typename Change> void expectNotSavedYet(Change change) {
        try {
            change();
            ADD_FAILURE() << "the full disk took the change";
        } catch (const AutomergeStorageError& error) {
            EXPECT_EQ(error.kind(), AutomergeStorageError::Kind::notSavedYet);
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("No space left on device")))
                << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Not saved yet")))
                << error.what();
        }
    }
};

TimeRecord withComment(TimeRecord record, const char* comment) {
    record.setComment(QString::fromUtf8(comment));
    return record;
}

// The comment typed into a running timer while the disk is full: shown, not on disk, and written by
// the retry that comes due once there is room again.
TEST_F(FullDisk, ARefusedChangeIsKeptAndWrittenWhenItsRetryIsDue) {
    const TimeRecord running = makeRecord(utc(2025, 3, 1, 12));
    store->saveRecord(running);
    fill();
    expectNotSavedYet([&] { store->updateRecord(withComment(running, "typed on a full disk")); });
    EXPECT_EQ(store->loadAllRecords().first().comment(), QStringLiteral("typed on a full disk"))
        << "what the disk refused is still shown";
    EXPECT_EQ(onDisk().first().comment(), std::nullopt);

    // Each failed try waits longer for the next: a second, then two.
    EXPECT_FALSE(store->hasExternalChanges());
    clock.advance(1);
    EXPECT_TRUE(store->hasExternalChanges()) << "due for a retry";
    store->mergeExternalChanges();
    EXPECT_EQ(onDisk().first().comment(), std::nullopt) << "still no room";
    clock.advance(1);
    EXPECT_FALSE(store->hasExternalChanges()) << "the next try waits two seconds";

    makeRoom();
    clock.advance(1);
    ASSERT_TRUE(store->hasExternalChanges());
    store->mergeExternalChanges();
    EXPECT_EQ(onDisk().first().comment(), QStringLiteral("typed on a full disk"));
    EXPECT_FALSE(store->hasChangesToWriteBack());
}

// Without waiting for the retry: the month's next change, or the end of the program, writes what was
// refused along with it.
TEST_F(FullDisk, ARefusedChangeGoesWithTheNextChangeOrAtTheEnd) {
    const TimeRecord first = makeRecord(utc(2025, 3, 1, 12));
    store->saveRecord(first);
    fill();
    const TimeRecord second = makeRecord(utc(2025, 3, 2, 12));
    expectNotSavedYet([&] { store->saveRecord(second); });
    makeRoom();
    const TimeRecord third = makeRecord(utc(2025, 4, 2, 12));
    store->saveRecord(third);
    EXPECT_EQ(onDisk().size(), 3) << "another month's change writes the refused one too";

    fill();
    expectNotSavedYet([&] { store->deleteRecord(first); });
    expectNotSavedYet([&] {
        store->mutateTags([](QList<Tag> tags) {
            tags.append(makeTag("Typed on a full disk"));
            return tags;
        });
    });
    makeRoom();
    store->writeBackBeforeEnding();
    EXPECT_EQ(testing::idsOf(onDisk()), (QList<QUuid>{third.id(), second.id()}));
    ASSERT_EQ(AutomergeStorageService(folder, clock.function(), QTimeZone::utc()).loadTags().size(), 1);
}

// The program ends while the disk is still full: what the store kept goes to the program's own folder
// (another disk), and the next store on the data folder writes it there and removes it. A month file
// deleted behind the store meanwhile is among what is kept, whole.
TEST_F(FullDisk, WhatTheDiskRefusedAtTheEndIsKeptAndSavedAtTheNextStart) {
    const TimeRecord running = makeRecord(utc(2025, 3, 1, 12));
    const TimeRecord april = makeRecord(utc(2025, 4, 1, 12), utc(2025, 4, 1, 13));
    store->saveRecord(running);
    store->saveRecord(april);
    store->saveTags({makeTag("Work")});
    // Deleted first, so that its room is taken too.
    ASSERT_TRUE(QFile::remove(store->layout().recordDocumentPath(2025, 4)));
    fill();
    expectNotSavedYet([&] { store->updateRecord(withComment(running, "full1")); });
    expectNotSavedYet([&] {
        store->mutateTags([](QList<Tag> tags) {
            tags.append(makeTag("Typed on a full disk"));
            return tags;
        });
    });
    store->writeBackBeforeEnding();

    const AutomergeStorageService::UnwrittenChanges unwritten = store->unwrittenChanges();
    EXPECT_EQ(unwritten.documents, 3) << "March, April and the tags";
    EXPECT_EQ(unwritten.changes, 3);
    EXPECT_TRUE(unwritten.reason.startsWith(QStringLiteral("No space left on device")))
        << unwritten.reason.toStdString();
    const AutomergeStorageService::KeptAside kept = store->keepUnwrittenChangesAside();
    EXPECT_EQ(kept.documents, 3);
    EXPECT_FALSE(kept.failure);
    EXPECT_FALSE(kept.folder.startsWith(disk));
    EXPECT_TRUE(AutomergeStorageService::endingMessage(unwritten, kept).contains(kept.folder));
    store.reset();

    // Started again while the disk is still full: shown, kept where they are.
    AutomergeStorageService again(folder, clock.function(), QTimeZone::utc());
    const QList<TimeRecord> shown = again.loadAllRecords();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(again.keptChanges().holdsFiles());
    EXPECT_FALSE(again.takeKeptChangesSaved());

    makeRoom();
    clock.advance(10);
    ASSERT_TRUE(again.hasExternalChanges());
    again.mergeExternalChanges();
    EXPECT_FALSE(again.keptChanges().holdsFiles()) << "removed once the files hold them";
    EXPECT_TRUE(again.takeKeptChangesSaved());
    EXPECT_FALSE(again.takeKeptChangesSaved()) << "told once";

    const QList<TimeRecord> stored = onDisk();
    ASSERT_EQ(stored.size(), 2);
    for (const TimeRecord& record : stored) {
        if (record.id() == running.id())
            EXPECT_EQ(record.comment(), QStringLiteral("full1"));
        else
            EXPECT_EQ(record.id(), april.id());
    }
    EXPECT_EQ(AutomergeStorageService(folder, clock.function(), QTimeZone::utc()).loadTags().size(), 2);
}

// Where even the program's own folder cannot be written, the end says what was not saved.
TEST_F(FullDisk, WhatCannotBeKeptEitherIsToldAsNotSaved) {
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString blocked = root.filePath("a-file");
    testing::writeFile(blocked, "not a folder");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked + "/share"));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    store.emplace(folder, clock.function(), QTimeZone::utc());
    const TimeRecord running = makeRecord(utc(2025, 3, 1, 12));
    store->saveRecord(running);
    fill();
    expectNotSavedYet([&] { store->updateRecord(withComment(running, "full1")); });
    const AutomergeStorageService::UnwrittenChanges unwritten = store->unwrittenChanges();
    const AutomergeStorageService::KeptAside kept = store->keepUnwrittenChangesAside();
    ASSERT_TRUE(kept.failure);
    const QString message = AutomergeStorageService::endingMessage(unwritten, kept);
    EXPECT_TRUE(message.startsWith(QStringLiteral("1 change not saved"))) << message.toStdString();
}

// A conflict copy whose merge the full disk refused stays a change to look at: it is merged at the
// next check once there is room, not only at the next start.
TEST_F(FullDisk, ACopyTheFullDiskRefusedIsMergedOnceThereIsRoom) {
    const TimeRecord ours = makeRecord(utc(2025, 3, 1, 12));
    store->saveRecord(ours);
    const SharedDocument other =
        AutomergeDocument::load(testing::readFile(store->layout().recordDocumentPath(2025, 3)));
    const TimeRecord theirs = makeRecord(utc(2025, 3, 2, 9));
    AutomergeTimeRecord::create(other, automerge::ROOT, theirs);
    AutomergeDocument::commitNow(*other);
    const QString copy = store->layout().yearPath(2025) + "/03 (conflicted copy 2026-12-03).automerge";
    testing::writeFile(copy, AutomergeDocument::save(*other));
    fill();
    const auto repair = [&] {
        ConflictResolutionService service(folder);
        const auto result = service.resolveConflicts();
        store->noteConflictCopiesLeft(result.copiesLeft, result.unrecognisedCopies + result.unreadableCopies);
        store->mergeExternalChanges();
        return result;
    };
    EXPECT_EQ(repair().conflictsResolved, 0) << "no room to write the merge";
    EXPECT_TRUE(QFile::exists(copy));
    makeRoom();
    ASSERT_TRUE(store->hasExternalChanges()) << "the copy is still to merge";
    EXPECT_EQ(repair().conflictsResolved, 1);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(onDisk().size(), 2);
}

} // namespace
} // namespace quorva
