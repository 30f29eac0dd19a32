#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <filesystem>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/ConflictResolutionService.h"
#include "shared/storage/StorageFileLock.h"
#include "shared/storage/TagsDocumentCache.h"
#include "support/FolderOnDisk.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace quorva {
namespace {

using testing::makeRecord;
using testing::makeTag;
using testing::utc;

class ChangeDetectionTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    testing::ManualClock clock;
    AutomergeStorageService store{folder.path(), clock.function(), QTimeZone::utc()};
    AutomergeStorageService other{folder.path(), clock.function(), QTimeZone::utc()};
};

TEST_F(ChangeDetectionTest, OwnWritesAreNotChangesOthersAre) {
    EXPECT_FALSE(store.hasExternalChanges());
    store.saveTags({makeTag("Work")});
    store.saveRecord(makeRecord(utc(2025, 3, 1, 12)));
    EXPECT_FALSE(store.hasExternalChanges());

    other.loadAllRecords();
    other.loadTags();
    EXPECT_FALSE(other.hasExternalChanges());
    store.saveRecord(makeRecord(utc(2025, 3, 2, 12)));
    EXPECT_TRUE(other.hasExternalChanges());
    EXPECT_EQ(other.loadAllRecords().size(), 2);
    EXPECT_FALSE(other.hasExternalChanges());

    store.mutateTags([](QList<Tag> tags) {
        tags.append(makeTag("Home"));
        return tags;
    });
    EXPECT_TRUE(other.hasExternalChanges());
    EXPECT_EQ(other.loadTags().size(), 2);
    EXPECT_FALSE(other.hasExternalChanges());
}

TEST_F(ChangeDetectionTest, WriteByAnotherProcessIsSeen) {
    store.saveRecord(makeRecord(QDateTime::currentDateTimeUtc()));
    store.saveTags({});
    store.loadAllRecords();
    EXPECT_FALSE(store.hasExternalChanges());
    ASSERT_TRUE(testing::runWriterProcess(folder.path(), 0, 1));
    EXPECT_TRUE(store.hasExternalChanges());
    // What the other process wrote holds everything this store had: merging it writes nothing.
    std::map<QString, std::optional<FileStamp>> written;
    for (const QString& file : testing::automergeFilesIn(folder.path()))
        written[file] = StorageFiles::stamp(file);
    store.mergeExternalChanges();
    for (const auto& [file, stamp] : written)
        EXPECT_EQ(StorageFiles::stamp(file), stamp) << file.toStdString();
    EXPECT_EQ(store.loadTags().size(), 1);
    EXPECT_EQ(store.loadAllRecords().size(), 2);
    EXPECT_FALSE(store.hasExternalChanges());
}

TEST_F(ChangeDetectionTest, NewStoreSeesExistingFilesUntilItReadsThem) {
    store.saveTags({makeTag("Work")});
    store.saveRecord(makeRecord(utc(2025, 3, 1, 12)));
    EXPECT_TRUE(other.hasExternalChanges());
    other.loadTags();
    EXPECT_TRUE(other.hasExternalChanges());
    other.loadAllRecords();
    EXPECT_FALSE(other.hasExternalChanges());

    other.invalidateCache();
    EXPECT_TRUE(other.hasExternalChanges());
    EXPECT_TRUE(other.unreadableFiles().isEmpty());
    EXPECT_TRUE(other.recordMonthIndex().isEmpty());
}

TEST_F(ChangeDetectionTest, NewMonthFileAndDeletedMonthAreChanges) {
    store.saveRecord(makeRecord(utc(2025, 3, 1, 12)));
    other.loadAllRecords();
    other.loadRecords(utc(2025, 5, 1, 12), utc(2025, 5, 20, 12));
    EXPECT_FALSE(other.hasExternalChanges());
    store.saveRecord(makeRecord(utc(2025, 5, 1, 12)));
    EXPECT_TRUE(other.hasExternalChanges());
    other.loadAllRecords();
    EXPECT_FALSE(other.hasExternalChanges());
    QFile::remove(store.layout().recordDocumentPath(2025, 3));
    EXPECT_TRUE(other.hasExternalChanges());
}

// A rewrite of the same size within the same millisecond is still a change.
TEST_F(ChangeDetectionTest, QuickSameSizeRewriteIsSeen) {
    TimeRecord record = makeRecord(utc(2025, 3, 1, 12), utc(2025, 3, 1, 13));
    store.saveRecord(record);
    other.loadAllRecords();
    for (int i = 0; i < 20; ++i) {
        record.setEndTime(utc(2025, 3, 1, 13, i % 2 ? 10 : 20));
        store.saveRecord(record);
        ASSERT_TRUE(other.hasExternalChanges()) << "rewrite " << i;
        EXPECT_EQ(other.loadAllRecords().front().endTime(), record.endTime());
    }
}

TEST_F(ChangeDetectionTest, TransientFailuresAreRetriedAfterSixtySeconds) {
    // Folders where files should be: they exist, but their bytes cannot be read.
    QDir().mkpath(store.layout().recordDocumentPath(2025, 3));
    QDir().mkpath(store.layout().tagsDocumentPath());
    EXPECT_TRUE(store.loadAllRecords().isEmpty());
    EXPECT_THROW(store.loadTags(), std::exception);
    const QList<UnreadableStorageFile> report = store.unreadableFiles();
    ASSERT_EQ(report.size(), 2);
    EXPECT_EQ(report[0].kind, UnreadableStorageFile::Kind::month);
    EXPECT_TRUE(report[0].isTransient);
    EXPECT_EQ(report[1].kind, UnreadableStorageFile::Kind::tags);
    EXPECT_TRUE(report[1].isTransient);

    EXPECT_FALSE(store.hasExternalChanges());
    clock.advance(59);
    EXPECT_FALSE(store.hasExternalChanges());
    clock.advance(1);
    EXPECT_TRUE(store.hasExternalChanges());

    // Once the month is readable again, the retry finds its records.
    QDir(store.layout().recordDocumentPath(2025, 3)).removeRecursively();
    const TimeRecord record = makeRecord(utc(2025, 3, 4, 12));
    testing::writeMonthDocument(store.layout().recordDocumentPath(2025, 3), {record});
    EXPECT_EQ(store.loadAllRecords(), QList<TimeRecord>{record});
}

TEST_F(ChangeDetectionTest, PermanentFailureIsNotReadAgainUntilTheFileChanges) {
    const QString path = store.layout().recordDocumentPath(2025, 3);
    testing::writeFile(path, "broken");
    store.loadAllRecords();
    const QDateTime checked = store.monthCache().state("2025-03")->checkedAt;
    clock.advance(3600);
    EXPECT_FALSE(store.hasExternalChanges());
    store.loadAllRecords();
    EXPECT_EQ(store.monthCache().state("2025-03")->checkedAt, checked);

    const TimeRecord record = makeRecord(utc(2025, 3, 4, 12));
    testing::writeMonthDocument(path, {record});
    EXPECT_TRUE(store.hasExternalChanges());
    EXPECT_EQ(store.loadAllRecords(), QList<TimeRecord>{record});
    EXPECT_TRUE(store.unreadableFiles().isEmpty());
}

QList<Tag> withTag(QList<Tag> tags, const char* name) {
    tags.append(makeTag(name));
    return tags;
}

// Puts `bytes` in place of the file at `path` as a sync tool or a restore does: written beside it,
// then renamed over it.
void replaceFile(const QString& path, const QByteArray& bytes) {
    const QString beside = path + ".incoming";
    testing::writeFile(beside, bytes);
    ASSERT_EQ(std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
}

QStringList sortedNames(const QList<Tag>& tags) {
    QStringList names;
    for (const Tag& tag : tags)
        names.append(tag.name());
    names.sort();
    return names;
}

// A month file put back to a copy from before the latest writes (a sync tool that lets the newest
// file win, a backup restored) takes none of them away: the copy is merged into what the store
// holds and the union written back, and a record deleted since stays deleted. Reads before the
// merge show the union too, and so does a write made before it.
TEST(OutsideChangesTest, AMonthPutBackToAnOlderCopyLosesNothingWrittenSince) {
    using Next = std::function<QList<QUuid>(AutomergeStorageService&)>;
    const std::pair<const char*, Next> cases[] = {
        {"merged as the change is noticed",
         [](AutomergeStorageService& store) {
             store.mergeExternalChanges();
             return QList<QUuid>{};
         }},
        {"read before the merge",
         [](AutomergeStorageService& store) {
             store.loadAllRecords();
             store.mergeExternalChanges();
             return QList<QUuid>{};
         }},
        {"another record written before the merge",
         [](AutomergeStorageService& store) {
             const TimeRecord later = makeRecord(utc(2025, 3, 9, 12), utc(2025, 3, 9, 13));
             store.saveRecord(later);
             return QList<QUuid>{later.id()};
         }},
    };
    for (const auto& [what, next] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir folder;
        AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
        const TimeRecord deletedSince = makeRecord(utc(2025, 3, 1, 12), utc(2025, 3, 1, 13));
        const TimeRecord kept = makeRecord(utc(2025, 3, 2, 12), utc(2025, 3, 2, 13));
        store.saveRecord(deletedSince);
        store.saveRecord(kept);
        const QString month = store.layout().recordDocumentPath(2025, 3);
        const QByteArray older = testing::readFile(month);
        const TimeRecord finished = makeRecord(utc(2025, 3, 3, 12), utc(2025, 3, 3, 13));
        const TimeRecord running = makeRecord(utc(2025, 3, 4, 12));
        store.saveRecord(finished);
        store.saveRecord(running);
        store.deleteRecord(deletedSince);

        replaceFile(month, older);
        EXPECT_TRUE(store.hasExternalChanges());
        const QList<QUuid> expected =
            testing::sortedIds(QList<QUuid>{kept.id(), finished.id(), running.id()} + next(store));

        EXPECT_EQ(testing::sortedIds(testing::idsOf(store.loadAllRecords())), expected);
        EXPECT_EQ(testing::idsOf(store.loadRunningRecords()), QList<QUuid>{running.id()});
        AutomergeStorageService onDisk(folder.path(), {}, QTimeZone::utc());
        EXPECT_EQ(testing::sortedIds(testing::idsOf(onDisk.loadAllRecords())), expected) << "on disk";
        // Written back once: the file is no change any more, and another merge writes nothing.
        EXPECT_FALSE(store.hasExternalChanges());
        const std::optional<FileStamp> written = StorageFiles::stamp(month);
        store.mergeExternalChanges();
        EXPECT_EQ(StorageFiles::stamp(month), written);
    }
}

// The same for the tags: a tag added since stays, one removed since stays removed.
TEST(OutsideChangesTest, TagsPutBackToAnOlderCopyLoseNothingWrittenSince) {
    using Next = std::function<QStringList(AutomergeStorageService&)>;
    const std::pair<const char*, Next> cases[] = {
        {"merged as the change is noticed",
         [](AutomergeStorageService& store) {
             store.mergeExternalChanges();
             return QStringList{};
         }},
        {"read before the merge",
         [](AutomergeStorageService& store) {
             store.loadTags();
             store.mergeExternalChanges();
             return QStringList{};
         }},
        {"another tag written before the merge",
         [](AutomergeStorageService& store) {
             store.mutateTags([](QList<Tag> tags) { return withTag(tags, "Travel"); });
             return QStringList{"Travel"};
         }},
    };
    for (const auto& [what, next] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir folder;
        AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
        const Tag work = makeTag("Work");
        store.saveTags({work, makeTag("Old")});
        const QString path = store.layout().tagsDocumentPath();
        const QByteArray older = testing::readFile(path);
        store.saveTags({work, makeTag("Home")});

        replaceFile(path, older);
        EXPECT_TRUE(store.hasExternalChanges());
        QStringList expected = QStringList{"Home", "Work"} + next(store);
        expected.sort();

        EXPECT_EQ(sortedNames(store.loadTags()), expected);
        EXPECT_EQ(sortedNames(AutomergeStorageService(folder.path()).loadTags()), expected) << "on disk";
        EXPECT_FALSE(store.hasExternalChanges());
        const std::optional<FileStamp> written = StorageFiles::stamp(path);
        store.mergeExternalChanges();
        EXPECT_EQ(StorageFiles::stamp(path), written);
    }
}

// A copy from another machine that holds everything this store had brings its records and tags
// without a write; one that missed this store's latest change is merged with it and written back.
TEST(OutsideChangesTest, ACopyFromAnotherMachineIsMergedAndWrittenOnlyWhenItLacksSomething) {
    QTemporaryDir folder;
    QTemporaryDir machine;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    AutomergeStorageService elsewhere(machine.path(), {}, QTimeZone::utc());
    const TimeRecord first = makeRecord(utc(2025, 3, 1, 12), utc(2025, 3, 1, 13));
    store.saveRecord(first);
    store.saveTags({makeTag("Work")});
    const QString month = store.layout().recordDocumentPath(2025, 3);
    const QString tags = store.layout().tagsDocumentPath();
    testing::writeFile(elsewhere.layout().recordDocumentPath(2025, 3), testing::readFile(month));
    testing::writeFile(elsewhere.layout().tagsDocumentPath(), testing::readFile(tags));

    const TimeRecord there = makeRecord(utc(2025, 3, 2, 12));
    elsewhere.saveRecord(there);
    elsewhere.mutateTags([](QList<Tag> tags) { return withTag(tags, "Home"); });
    replaceFile(month, testing::readFile(elsewhere.layout().recordDocumentPath(2025, 3)));
    replaceFile(tags, testing::readFile(elsewhere.layout().tagsDocumentPath()));
    const MonthStamp monthBefore = store.monthCache().currentStamp({2025, 3});
    const std::optional<FileStamp> tagsBefore = StorageFiles::stamp(tags);
    store.mergeExternalChanges();
    EXPECT_EQ(store.monthCache().currentStamp({2025, 3}), monthBefore) << "nothing to write back";
    EXPECT_EQ(StorageFiles::stamp(tags), tagsBefore) << "nothing to write back";
    EXPECT_EQ(testing::sortedIds(testing::idsOf(store.loadAllRecords())),
              testing::sortedIds({first.id(), there.id()}));
    EXPECT_EQ(sortedNames(store.loadTags()), (QStringList{"Home", "Work"}));
    EXPECT_FALSE(store.hasExternalChanges());

    // Both sides write at once: each copy lacks the other's record.
    const TimeRecord here = makeRecord(utc(2025, 3, 3, 12));
    const TimeRecord alsoThere = makeRecord(utc(2025, 3, 4, 12));
    store.saveRecord(here);
    elsewhere.saveRecord(alsoThere);
    replaceFile(month, testing::readFile(elsewhere.layout().recordDocumentPath(2025, 3)));
    store.mergeExternalChanges();
    const QList<QUuid> all = testing::sortedIds({first.id(), there.id(), here.id(), alsoThere.id()});
    EXPECT_EQ(testing::sortedIds(testing::idsOf(store.loadAllRecords())), all);
    EXPECT_EQ(testing::sortedIds(testing::idsOf(AutomergeStorageService(folder.path()).loadAllRecords())),
              all);
}

// A copy a sync service leaves beside files nobody changed is a change to check for, until a repair
// has merged it or left it in place; one left in place is news again once it changes.
TEST(OutsideChangesTest, ConflictCopiesAreChangesUntilARepairHasDealtWithThem) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    store.saveRecord(makeRecord(utc(2025, 3, 1, 12)));
    store.saveTags({makeTag("Work")});
    const QString month = store.layout().recordDocumentPath(2025, 3);
    const QByteArray monthBytes = testing::readFile(month);
    const QByteArray tagsBytes = testing::readFile(store.layout().tagsDocumentPath());
    ASSERT_FALSE(store.hasExternalChanges());
    const auto repair = [&] {
        const auto result = ConflictResolutionService(folder.path()).resolveConflicts();
        store.noteConflictCopiesLeft(result.copiesLeft);
        store.mergeExternalChanges();
        return result;
    };

    const std::pair<QString, QByteArray> copies[] = {
        {"records/2025/03 (conflicted copy 2025-03-09).automerge", monthBytes},
        {"records/2025/03-my_pc.automerge", monthBytes},
        {"records/2025/03.recovery 2.automerge", monthBytes},
        {"tags (1).automerge", tagsBytes},
    };
    for (const auto& [name, bytes] : copies) {
        SCOPED_TRACE(name.toStdString());
        testing::writeFile(folder.filePath(name), bytes);
        EXPECT_TRUE(store.hasExternalChanges());
        EXPECT_EQ(repair().conflictsResolved, 1);
        EXPECT_FALSE(QFile::exists(folder.filePath(name)));
        EXPECT_FALSE(store.hasExternalChanges());
    }

    // An empty copy cannot be merged: after the repair that left it, it is no change, until it changes.
    const QString empty = folder.filePath("records/2025/03 (1).automerge");
    testing::writeFile(empty, {});
    EXPECT_TRUE(store.hasExternalChanges());
    EXPECT_EQ(repair().copiesLeft, QStringList{empty});
    EXPECT_FALSE(store.hasExternalChanges());
    replaceFile(empty, monthBytes);
    EXPECT_TRUE(store.hasExternalChanges());
}

// Another machine's copy of March, as it was (`before`) with one record of its own added, left beside
// the month as a sync service leaves it. The record.
TimeRecord anotherMachinesCopyOfMarch(const QTemporaryDir& folder, const QByteArray& before) {
    const SharedDocument other = AutomergeDocument::load(before);
    const TimeRecord theirs = makeRecord(utc(2025, 3, 2, 9));
    AutomergeTimeRecord::create(other, automerge::ROOT, theirs);
    AutomergeDocument::commitNow(*other);
    testing::writeFile(folder.filePath("records/2025/03 (conflicted copy 2026-12-03).automerge"),
                       AutomergeDocument::save(*other));
    return theirs;
}

// Another machine's tag taken in by a write-back of this store (the tags file unreadable a moment,
// then whole with the tag) rather than by a reload: the files are as the store knows them, but what
// it has handed out lacks the tag, so it is a change until the tags are read.
TEST(OutsideChangesTest, WhatAWriteTookInFromOutsideIsAChangeUntilItIsRead) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const Tag work = makeTag("Work");
    store.saveTags({work});
    const QString path = store.layout().tagsDocumentPath();
    const QByteArray whole = testing::readFile(path);
    QTemporaryDir elsewhere;
    testing::writeFile(elsewhere.filePath("tags.automerge"), whole);
    AutomergeStorageService(elsewhere.path(), {}, QTimeZone::utc()).saveTags({work, makeTag("Home")});

    replaceFile(path, whole.left(whole.size() / 2));
    store.mergeExternalChanges();
    ASSERT_TRUE(store.hasChangesToWriteBack()) << "the tags held are ahead of a file that does not read";
    replaceFile(path, testing::readFile(elsewhere.filePath("tags.automerge")));
    store.writeBackHeldChanges();
    EXPECT_TRUE(store.hasExternalChanges());
    EXPECT_EQ(store.loadTags().size(), 2);
    EXPECT_FALSE(store.hasExternalChanges());

    // The same for a month another machine added a record to, taken in by this store's next save in
    // that month before any check.
    const TimeRecord ours = makeRecord(utc(2025, 3, 1, 12));
    store.saveRecord(ours);
    const QString month = store.layout().recordDocumentPath(2025, 3);
    const SharedDocument other = AutomergeDocument::load(testing::readFile(month));
    const TimeRecord theirs = makeRecord(utc(2025, 3, 2, 9));
    AutomergeTimeRecord::create(other, automerge::ROOT, theirs);
    AutomergeDocument::commitNow(*other);
    replaceFile(month, AutomergeDocument::save(*other));
    const TimeRecord later = makeRecord(utc(2025, 3, 3, 9));
    store.saveRecord(later);
    EXPECT_TRUE(store.hasExternalChanges());
    EXPECT_EQ(testing::sortedIds(testing::idsOf(store.loadAllRecords())),
              testing::sortedIds({ours.id(), theirs.id(), later.id()}));
    EXPECT_FALSE(store.hasExternalChanges());
}

// A copy beside a month that does not read waits for the month. The month put right is a change even
// when the store itself took the new file in first and wrote it back (an operation read it before the
// next check): the copy is merged at the repair that follows.
TEST(OutsideChangesTest, CopiesOfAMonthThatDidNotReadAreMergedOnceItReads) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const TimeRecord ours = makeRecord(utc(2025, 3, 1, 12));
    store.saveRecord(ours);
    const QString month = store.layout().recordDocumentPath(2025, 3);
    const QByteArray before = testing::readFile(month);
    const TimeRecord theirs = anotherMachinesCopyOfMarch(folder, before);
    replaceFile(month, QByteArray(700, '\x5a'));
    const auto repair = [&] {
        const auto result = ConflictResolutionService(folder.path()).resolveConflicts();
        store.noteConflictCopiesLeft(result.copiesLeft, {}, result.filesNotRead);
        store.mergeExternalChanges();
        return result;
    };
    ASSERT_EQ(repair().conflictsResolved, 0);
    EXPECT_FALSE(store.hasExternalChanges()) << "nothing new while the month stays as it is";

    replaceFile(month, before);
    store.loadAllRecords();
    store.writeBackHeldChanges();
    ASSERT_TRUE(store.hasExternalChanges());
    EXPECT_EQ(repair().conflictsResolved, 1);
    EXPECT_EQ(testing::sortedIds(testing::idsOf(AutomergeStorageService(folder.path()).loadAllRecords())),
              testing::sortedIds({ours.id(), theirs.id()}));
}

// Another machine's record arrives in a conflict copy; the repair merges it into the month and
// removes the copy. Whatever a sync tool's next step then does to the month within the same moment
// (deletes it, empties it, puts the file from before the merge back, even before the store has taken
// the merged file in), the store holds what the copy brought and writes it back; and where the month
// lacks it, it is kept at once, for the next program on the folder should this one be killed.
TEST(OutsideChangesTest, WhatAConflictCopyBroughtIsHeldBeforeTheCopyGoes) {
    using Step = std::function<void(const QString&, const QByteArray&)>;
    const Step putBack = [](const QString& path, const QByteArray& before) { replaceFile(path, before); };
    const struct {
        const char* what;
        Step step;
        bool beforeTheStoreHoldsIt;
    } nextSteps[] = {
        {"deleted", [](const QString& path, const QByteArray&) { ASSERT_TRUE(QFile::remove(path)); }, false},
        {"emptied", [](const QString& path, const QByteArray&) { replaceFile(path, {}); }, false},
        {"put back as it was before the merge", putBack, false},
        {"put back before the store holds it", putBack, true},
    };
    for (const auto& [what, step, beforeTheStoreHoldsIt] : nextSteps) {
        SCOPED_TRACE(what);
        QTemporaryDir folder;
        AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
        const TimeRecord running = makeRecord(utc(2025, 3, 1, 12), std::nullopt);
        store.saveRecord(running);
        const QString month = store.layout().recordDocumentPath(2025, 3);
        const QByteArray before = testing::readFile(month);

        const TimeRecord theirs = anotherMachinesCopyOfMarch(folder, before);

        ConflictResolutionService repair(folder.path());
        // Named rather than bound: clang 14 captures no structured binding.
        const bool putBackFirst = beforeTheStoreHoldsIt;
        const Step& outsideStep = step;
        repair.setHoldMerged([&](const QString& file, const automerge::Document& merged) {
            if (putBackFirst)
                outsideStep(month, before);
            store.holdFile(file, merged);
        });
        ASSERT_EQ(repair.resolveConflicts().conflictsResolved, 1);
        if (beforeTheStoreHoldsIt) {
            EXPECT_EQ(
                testing::sortedIds(testing::idsOf(AutomergeStorageService(folder.path()).loadAllRecords())),
                testing::sortedIds({running.id(), theirs.id()}))
                << "kept for the next program on the folder";
        } else {
            step(month, before);
        }

        ASSERT_TRUE(store.hasExternalChanges());
        store.mergeExternalChanges();
        EXPECT_EQ(testing::sortedIds(testing::idsOf(AutomergeStorageService(folder.path()).loadAllRecords())),
                  testing::sortedIds({running.id(), theirs.id()}));
    }
}

// The month is overwritten in place with garbage the moment the repair has written it, before the
// store takes it in, and a little later with an older copy: what the copy brought was in the repair's
// document alone, and is kept until the month reads again, then written there.
TEST(OutsideChangesTest, ACopyMergedIntoAMonthOverwrittenAtOnceIsKeptUntilTheMonthReads) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const TimeRecord running = makeRecord(utc(2025, 3, 1, 12), std::nullopt);
    store.saveRecord(running);
    const QString month = store.layout().recordDocumentPath(2025, 3);
    const QByteArray before = testing::readFile(month);
    const TimeRecord theirs = anotherMachinesCopyOfMarch(folder, before);

    ConflictResolutionService repair(folder.path());
    repair.setHoldMerged([&](const QString& file, const automerge::Document& merged) {
        QFile inPlace(file);
        ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
        inPlace.write(QByteArray(1559, '\x5a'));
        inPlace.close();
        store.holdFile(file, merged);
    });
    ASSERT_EQ(repair.resolveConflicts().conflictsResolved, 1);
    replaceFile(month, before);

    ASSERT_TRUE(store.hasExternalChanges());
    store.mergeExternalChanges();
    QList<QUuid> onDisk;
    for (const auto& [id, record] : test::FolderOnDisk::read(folder.path()).records)
        onDisk.append(id);
    EXPECT_EQ(testing::sortedIds(onDisk), testing::sortedIds({running.id(), theirs.id()}));
}

// A copy the repair can only report (a month's outside the year folders, however named, or one named
// by hand) is a change to check for until a repair has reported it, and then no longer; a copy the
// repair neither merges nor reports (the tags' in a year folder) is no change at all: a file that is
// news at every check would have the window read the folder again every few seconds.
TEST(OutsideChangesTest, CopiesToReportAreChangesUntilARepairHasReportedThem) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    store.saveRecord(makeRecord(utc(2025, 3, 1, 12)));
    const QByteArray monthBytes = testing::readFile(store.layout().recordDocumentPath(2025, 3));
    testing::writeFile(folder.filePath("records/2025/tags (1).automerge"), monthBytes);
    EXPECT_FALSE(store.hasExternalChanges());
    for (const char* name :
         {"Copy of 12.automerge", "records/Copy of 12.automerge", "records/12 (1).automerge",
          "records/2025/Copy of 03.automerge", "12 (1).automerge"}) {
        SCOPED_TRACE(name);
        testing::writeFile(folder.filePath(name), monthBytes);
        EXPECT_TRUE(store.hasExternalChanges());
        const auto result = ConflictResolutionService(folder.path()).resolveConflicts();
        store.noteConflictCopiesLeft(result.copiesLeft, result.unrecognisedCopies);
        store.mergeExternalChanges();
        EXPECT_TRUE(result.copiesLeft.contains(folder.filePath(name)));
        EXPECT_FALSE(store.hasExternalChanges());
    }
}

TEST_F(ChangeDetectionTest, ReportIsOrderedByMonthWithTagsLast) {
    testing::writeFile(store.layout().recordDocumentPath(2024, 2), "broken");
    testing::writeFile(store.layout().recordDocumentPath(2023, 11), "broken");
    testing::writeFile(store.layout().recoveryDocumentPath(2023, 11), "broken");
    testing::writeFile(store.layout().tagsDocumentPath(), "broken");
    store.loadAllRecords();
    EXPECT_THROW(store.loadTags(), std::exception);

    using Kind = UnreadableStorageFile::Kind;
    const QList<UnreadableStorageFile> report = store.unreadableFiles();
    ASSERT_EQ(report.size(), 4);
    const std::pair<Kind, std::optional<QString>> expected[] = {
        {Kind::month, QString("2023-11")},
        {Kind::monthRecovery, QString("2023-11")},
        {Kind::month, QString("2024-02")},
        {Kind::tags, std::nullopt},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(report[i].kind, expected[i].first) << i;
        EXPECT_EQ(report[i].month, expected[i].second) << i;
    }
    EXPECT_EQ(report[0].url, QUrl::fromLocalFile(store.layout().recordDocumentPath(2023, 11)));
    EXPECT_EQ(report[1].url, QUrl::fromLocalFile(store.layout().recoveryDocumentPath(2023, 11)));
    EXPECT_TRUE(report[0].hasRecoveryFile);
    EXPECT_TRUE(report[1].hasRecoveryFile);
    EXPECT_FALSE(report[2].hasRecoveryFile);
    EXPECT_FALSE(report[0].isTransient);
    EXPECT_TRUE(report[0].reason.startsWith("Deserialization failed: "));
}

// A month file that cannot be read while the store holds the month takes nothing away: every read
// still gives what was held, the held entries are written to the recovery copy beside the untouched
// file, and a later write goes there too. With the recovery copy unreadable as well, what was held is
// still read, but nothing is written anywhere.
TEST(OutsideChangesTest, AnUnreadableMonthFileKeepsWhatTheStoreHeld) {
    const std::pair<const char*, QByteArray> damages[] = {
        {"garbage", "not a document"},
        {"zero bytes", {}},
    };
    for (const auto& [what, bytes] : damages) {
        SCOPED_TRACE(what);
        QTemporaryDir folder;
        AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
        const TimeRecord finished = makeRecord(utc(2025, 3, 1, 12), utc(2025, 3, 1, 13));
        const TimeRecord running = makeRecord(utc(2025, 3, 2, 12));
        store.saveRecord(finished);
        store.saveRecord(running);
        const QString month = store.layout().recordDocumentPath(2025, 3);
        const QString recovery = store.layout().recoveryDocumentPath(2025, 3);
        replaceFile(month, bytes);

        store.mergeExternalChanges();
        const QList<QUuid> held = testing::sortedIds({finished.id(), running.id()});
        EXPECT_EQ(testing::sortedIds(testing::idsOf(store.loadAllRecords())), held);
        EXPECT_EQ(testing::idsOf(store.loadRunningRecords()), QList<QUuid>{running.id()});
        ASSERT_EQ(store.unreadableFiles().size(), 1);
        EXPECT_TRUE(store.unreadableFiles()[0].entriesKept);
        EXPECT_EQ(testing::readFile(month), bytes);
        EXPECT_TRUE(QFile::exists(recovery));
        EXPECT_EQ(testing::sortedIds(testing::idsOf(AutomergeStorageService(folder.path()).loadAllRecords())),
                  held)
            << "on disk";
        EXPECT_FALSE(store.hasExternalChanges());

        // The running timer can be stopped: its end goes to the recovery copy.
        ASSERT_TRUE(store.endRunningRecord(running, utc(2025, 3, 2, 14)));
        EXPECT_TRUE(AutomergeStorageService(folder.path()).loadRunningRecords().isEmpty());
        EXPECT_EQ(testing::readFile(month), bytes);

        // The recovery copy unreadable too: still read from memory, never written.
        replaceFile(recovery, "neither is this");
        EXPECT_EQ(testing::sortedIds(testing::idsOf(store.loadAllRecords())), held);
        EXPECT_THROW(store.saveRecord(makeRecord(utc(2025, 3, 3, 12))), AutomergeStorageError);
        EXPECT_EQ(testing::readFile(month), bytes);
        EXPECT_EQ(testing::readFile(recovery), QByteArray("neither is this"));
        EXPECT_EQ(testing::sortedIds(testing::idsOf(store.loadAllRecords())), held);
    }
}

// A month file deleted while the store holds the month is written back from it, once, and reported
// as written back; a month the store never held stays deleted.
TEST(OutsideChangesTest, ADeletedMonthFileIsWrittenBackFromWhatTheStoreHeld) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const TimeRecord held = makeRecord(utc(2025, 3, 1, 12));
    store.saveRecord(held);
    AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).saveRecord(makeRecord(utc(2025, 4, 1, 12)));
    const QString march = store.layout().recordDocumentPath(2025, 3);
    const QString april = store.layout().recordDocumentPath(2025, 4);
    ASSERT_TRUE(QFile::remove(march));
    ASSERT_TRUE(QFile::remove(april));

    // While it cannot be written back (the folder lock cannot be taken), it is read from memory.
    const QString lock = folder.path() + "/" + StorageFileLock::filename;
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkdir(lock));
    EXPECT_TRUE(store.hasExternalChanges());
    store.mergeExternalChanges();
    EXPECT_FALSE(QFile::exists(march));
    EXPECT_EQ(testing::idsOf(store.loadRunningRecords()), QList<QUuid>{held.id()});
    EXPECT_EQ(testing::idsOf(store.loadAllRecords()), QList<QUuid>{held.id()});
    ASSERT_TRUE(QDir().rmdir(lock));

    store.mergeExternalChanges();
    EXPECT_TRUE(QFile::exists(march));
    EXPECT_FALSE(QFile::exists(april));
    EXPECT_EQ(testing::idsOf(AutomergeStorageService(folder.path()).loadAllRecords()),
              QList<QUuid>{held.id()});
    EXPECT_EQ(store.takeRewrittenFiles(), (QList<RewrittenStorageFile>{{QString("2025-03"), march}}));
    EXPECT_TRUE(store.takeRewrittenFiles().isEmpty());
    EXPECT_FALSE(store.hasExternalChanges());

    // Deleted again and first noticed by the next writes, which keep everything held.
    ASSERT_TRUE(QFile::remove(march));
    const TimeRecord later = makeRecord(utc(2025, 3, 2, 12), utc(2025, 3, 2, 13));
    store.saveRecord(later);
    store.updateRecord(later);
    EXPECT_EQ(testing::sortedIds(testing::idsOf(AutomergeStorageService(folder.path()).loadAllRecords())),
              testing::sortedIds({held.id(), later.id()}));
}

// Writing back merges with the file as it is at that moment, under the folder lock: a record that
// another writer put into the file after this store merged it is kept, not written over.
TEST(OutsideChangesTest, WritingBackKeepsWhatAnotherWriterPutThereMeanwhile) {
    QTemporaryDir folder;
    QTemporaryDir machine;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const TimeRecord first = makeRecord(utc(2025, 3, 1, 12), utc(2025, 3, 1, 13));
    store.saveRecord(first);
    const QString month = store.layout().recordDocumentPath(2025, 3);
    const QByteArray older = testing::readFile(month);
    const TimeRecord second = makeRecord(utc(2025, 3, 2, 12));
    store.saveRecord(second);

    const QString lock = folder.path() + "/" + StorageFileLock::filename;
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkdir(lock));
    replaceFile(month, older);
    store.mergeExternalChanges();
    EXPECT_TRUE(store.hasChangesToWriteBack()) << "merged, not written: the lock cannot be taken";

    AutomergeStorageService elsewhere(machine.path(), {}, QTimeZone::utc());
    testing::writeFile(elsewhere.layout().recordDocumentPath(2025, 3), older);
    const TimeRecord third = makeRecord(utc(2025, 3, 3, 12), utc(2025, 3, 3, 13));
    elsewhere.saveRecord(third);
    replaceFile(month, testing::readFile(elsewhere.layout().recordDocumentPath(2025, 3)));
    ASSERT_TRUE(QDir().rmdir(lock));

    store.writeBackHeldChanges();
    EXPECT_FALSE(store.hasChangesToWriteBack());
    EXPECT_EQ(testing::sortedIds(testing::idsOf(AutomergeStorageService(folder.path()).loadAllRecords())),
              testing::sortedIds({first.id(), second.id(), third.id()}));
}

// A tags file emptied, cut short or overwritten while the store holds the tags: its bytes are kept
// beside it under a name of their own, for repair, never over an earlier kept copy, and the tags
// held are written in its place. The storage warnings name each kept copy.
TEST(OutsideChangesTest, AnUnreadableTagsFileIsSetAsideAndTheTagsHeldWrittenInItsPlace) {
    QTemporaryDir folder;
    testing::ManualClock clock;
    AutomergeStorageService store(folder.path(), clock.function(), QTimeZone::utc());
    const Tag work = makeTag("Work");
    store.saveTags({work, makeTag("Home")});
    const QString path = store.layout().tagsDocumentPath();
    const QByteArray whole = testing::readFile(path);
    QByteArray random(3000, '\0');
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);

    const std::vector<std::pair<const char*, QByteArray>> damages{{"zero bytes", QByteArray()},
                                                                  {"its first 100 bytes", whole.left(100)},
                                                                  {"3,000 random bytes", random}};
    QSet<QString> kept;
    for (const auto& [what, bytes] : damages) {
        SCOPED_TRACE(what);
        replaceFile(path, bytes);
        ASSERT_TRUE(store.hasExternalChanges());
        store.mergeExternalChanges();
        // Not yet: a writer may be half-way through it.
        EXPECT_EQ(testing::readFile(path), bytes);
        EXPECT_EQ(store.unreadableFiles().size(), kept.size()) << "nothing named yet";
        EXPECT_EQ(sortedNames(store.loadTags()), (QStringList{"Home", "Work"})) << "the tags held meanwhile";
        clock.advance(3);
        ASSERT_TRUE(store.hasExternalChanges()) << "judged once it stayed so";
        store.mergeExternalChanges();
        EXPECT_EQ(sortedNames(AutomergeStorageService(folder.path()).loadTags()),
                  (QStringList{"Home", "Work"}))
            << "the tags held, on disk";
        QSet<QString> named;
        for (const UnreadableStorageFile& warning : store.unreadableFiles()) {
            EXPECT_EQ(warning.kind, UnreadableStorageFile::Kind::unreadableTagsKept);
            named.insert(warning.url.toLocalFile());
        }
        const QSet<QString> added = named - kept;
        ASSERT_EQ(added.size(), 1) << "one more kept copy, the earlier ones as they were";
        EXPECT_EQ(testing::readFile(*added.begin()), bytes);
        kept = named;
        EXPECT_FALSE(store.hasChangesToWriteBack());
    }
    store.saveTags({work});
    EXPECT_EQ(sortedNames(AutomergeStorageService(folder.path()).loadTags()), (QStringList{"Work"}));
}

// The bytes of another machine's tags file that holds one tag of its own.
QByteArray anotherMachinesTagsFile(const testing::ManualClock& clock, const char* name) {
    QTemporaryDir otherFolder;
    AutomergeStorageService other(otherFolder.path(), clock.function(), QTimeZone::utc());
    other.saveTags({makeTag(name)});
    return testing::readFile(other.layout().tagsDocumentPath());
}

// What is set aside is merged once it reads: a writer that went on writing into the file after it
// was moved (a slow copy in place), or a whole file that took the damaged one's place between the
// check and the move. Another machine's tag reaches the tags file, the copy set aside goes, and
// only a copy that stays unreadable is named.
TEST(OutsideChangesTest, AFileSetAsideThatReadsLaterIsMerged) {
    QTemporaryDir folder;
    testing::ManualClock clock;
    AutomergeStorageService store(folder.path(), clock.function(), QTimeZone::utc());
    store.saveTags({makeTag("Work")});
    const QString path = store.layout().tagsDocumentPath();
    const QByteArray remoteTags = anotherMachinesTagsFile(clock, "Remote");

    // Written in place in two halves, with a long pause between them.
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray firstHalf = remoteTags.left(remoteTags.size() / 2);
    ASSERT_EQ(writer.write(firstHalf), firstHalf.size());
    ASSERT_TRUE(writer.flush());
    ASSERT_TRUE(store.hasExternalChanges());
    store.mergeExternalChanges();
    clock.advance(4);
    store.mergeExternalChanges();
    const QStringList aside = TagsDocumentCache::unreadableFilesKept(store.layout());
    ASSERT_EQ(aside.size(), 1) << "judged broken after the pause";
    EXPECT_EQ(sortedNames(store.loadTags()), QStringList{"Work"});
    const QByteArray rest = remoteTags.mid(firstHalf.size());
    ASSERT_EQ(writer.write(rest), rest.size());
    writer.close();
    EXPECT_EQ(testing::readFile(aside.first()), remoteTags) << "the writer finished the file set aside";

    ASSERT_TRUE(store.hasExternalChanges()) << "the file set aside changed";
    // Taken in by a write of the store before the window's reload: still news for the window.
    store.writeBackHeldChanges();
    ASSERT_TRUE(store.hasExternalChanges()) << "the file set aside brought tags the window lacks";
    store.mergeExternalChanges();
    EXPECT_FALSE(store.hasExternalChanges());
    EXPECT_EQ(sortedNames(store.loadTags()), (QStringList{"Remote", "Work"}));
    EXPECT_EQ(sortedNames(AutomergeStorageService(folder.path()).loadTags()), (QStringList{"Remote", "Work"}))
        << "on disk";
    EXPECT_FALSE(QFile::exists(aside.first())) << "merged, so no longer kept for repair";
    EXPECT_TRUE(store.unreadableFiles().isEmpty());

    // A copy that stays unreadable stays, and is named.
    testing::writeFile(path + ".unreadable-20261215-101010", "garbage");
    ASSERT_TRUE(store.hasExternalChanges());
    store.mergeExternalChanges();
    ASSERT_EQ(store.unreadableFiles().size(), 1);
    EXPECT_EQ(store.unreadableFiles()[0].kind, UnreadableStorageFile::Kind::unreadableTagsKept);
    EXPECT_FALSE(store.hasExternalChanges()) << "looked at once until it changes";
}

// A whole file that takes the damaged one's place at the last moment, between the read that failed
// and the move aside, is no broken file: it stays in place and is merged as it is.
TEST(OutsideChangesTest, AWholeFileRenamedIntoPlaceBeforeTheMoveAsideStaysInPlace) {
    QTemporaryDir folder;
    testing::ManualClock clock;
    // Done when the store looks at the time for the `looksLeft`th time from now: the fourth is the
    // write-back's, after its read failed and before it judges the file (the merge without the lock
    // looks twice, the write-back's read once).
    std::function<void()> atLook;
    int looksLeft = 0;
    const auto now = [&atLook, &looksLeft, time = clock.function()] {
        if (atLook && --looksLeft == 0)
            std::exchange(atLook, {})();
        return time();
    };
    AutomergeStorageService store(folder.path(), now, QTimeZone::utc());
    store.saveTags({makeTag("Work")});
    const QString path = store.layout().tagsDocumentPath();
    const QByteArray remoteTags = anotherMachinesTagsFile(clock, "Remote");

    replaceFile(path, "garbage");
    ASSERT_TRUE(store.hasExternalChanges());
    store.mergeExternalChanges();
    EXPECT_EQ(sortedNames(store.loadTags()), QStringList{"Work"}) << "the tags held meanwhile";
    clock.advance(4);
    ASSERT_TRUE(store.hasExternalChanges());
    looksLeft = 4;
    atLook = [&] {
        testing::writeFile(path + ".part", remoteTags);
        std::filesystem::rename((path + ".part").toStdString(), path.toStdString());
    };
    store.mergeExternalChanges();
    EXPECT_FALSE(atLook) << "the store did not look at the time";
    EXPECT_TRUE(TagsDocumentCache::unreadableFilesKept(store.layout()).isEmpty())
        << "the whole file was set aside";
    if (store.hasExternalChanges())
        store.mergeExternalChanges();
    EXPECT_EQ(sortedNames(store.loadTags()), (QStringList{"Remote", "Work"}));
    EXPECT_EQ(sortedNames(AutomergeStorageService(folder.path()).loadTags()),
              (QStringList{"Remote", "Work"}));
}

// A store that starts on an unreadable tags file holds no tags to put in its place: the file stays as
// it is, and a tags write is refused until it reads.
TEST(OutsideChangesTest, AnUnreadableTagsFileFoundAtTheStartIsLeftAsItIs) {
    QTemporaryDir folder;
    AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).saveTags({makeTag("Work")});
    const QString path = DataFolderLayout(folder.path()).tagsDocumentPath();
    replaceFile(path, "half a document");
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    EXPECT_THROW(store.loadTags(), AutomergeStorageError);
    store.mergeExternalChanges();
    store.writeBackBeforeEnding();
    EXPECT_THROW(store.saveTags({makeTag("Home")}), AutomergeStorageError);
    EXPECT_EQ(testing::readFile(path), QByteArray("half a document"));
    EXPECT_EQ(store.unreadableFiles().size(), 1);
    EXPECT_EQ(store.unreadableFiles()[0].kind, UnreadableStorageFile::Kind::tags);
}

// A write of a month that fails on disk (here the disk is full) is reported, and takes away nothing
// the store held ahead of the file: what was held before the change is still read, the change itself
// is not, and the next write that can be made writes all that was held.
using MonthChange = std::function<void(AutomergeStorageService&, const TimeRecord&, const TimeRecord&)>;

// Each change the store makes to a month holding a stopped and a running record.
std::vector<std::pair<const char*, MonthChange>> monthChanges() {
    return {
        {"a timer started", [](AutomergeStorageService& store, const TimeRecord&,
                               const TimeRecord&) { store.saveRecord(makeRecord(utc(2025, 3, 5, 12))); }},
        {"records imported",
         [](AutomergeStorageService& store, const TimeRecord&, const TimeRecord&) {
             store.saveRecords({makeRecord(utc(2025, 3, 5, 12), utc(2025, 3, 5, 13)),
                                makeRecord(utc(2025, 3, 6, 12), utc(2025, 3, 6, 13))},
                               {});
         }},
        {"a record edited",
         [](AutomergeStorageService& store, const TimeRecord&, const TimeRecord& running) {
             TimeRecord edited = running;
             edited.setComment(QStringLiteral("edited"));
             store.updateRecord(edited);
         }},
        {"a timer stopped",
         [](AutomergeStorageService& store, const TimeRecord&, const TimeRecord& running) {
             store.endRunningRecord(running, utc(2025, 3, 2, 14));
         }},
        {"a record deleted", [](AutomergeStorageService& store, const TimeRecord& ended,
                                const TimeRecord&) { store.deleteRecord(ended); }},
    };
}

// A store holding a month with a stopped and a running record, and the month's file as it was with
// the stopped one alone.
struct HeldMonth {
    QTemporaryDir folder;
    AutomergeStorageService store{folder.path(), {}, QTimeZone::utc()};
    TimeRecord ended = makeRecord(utc(2025, 3, 1, 12), utc(2025, 3, 1, 13));
    TimeRecord running = makeRecord(utc(2025, 3, 2, 12));
    QString month = store.layout().recordDocumentPath(2025, 3);
    QByteArray older;

    HeldMonth() {
        store.saveRecord(ended);
        older = testing::readFile(month);
        store.saveRecord(running);
    }

    // Both records as they were: the change that failed is not there.
    static void expectBothAsTheyWere(AutomergeStorageService& reader, const HeldMonth& held) {
        const QList<TimeRecord> records = reader.loadAllRecords();
        EXPECT_EQ(testing::sortedIds(testing::idsOf(records)),
                  testing::sortedIds({held.ended.id(), held.running.id()}));
        EXPECT_EQ(testing::idsOf(reader.loadRunningRecords()), QList<QUuid>{held.running.id()});
        for (const TimeRecord& record : records)
            EXPECT_FALSE(record.comment()) << record.comment()->toStdString();
    }
};

TEST(OutsideChangesTest, AMonthWriteThatFailsKeepsWhatTheStoreHeldAheadOfTheFile) {
    for (const auto& [what, change] : monthChanges()) {
        SCOPED_TRACE(what);
        HeldMonth held;
        AutomergeStorageService& store = held.store;
        replaceFile(held.month, held.older);
        {
            const testing::FileSizeLimit full(16);
            store.mergeExternalChanges();
            ASSERT_TRUE(store.hasChangesToWriteBack()) << "merged, not written";
            EXPECT_THROW(change(store, held.ended, held.running), std::exception);
            HeldMonth::expectBothAsTheyWere(store, held);
            EXPECT_TRUE(store.hasChangesToWriteBack());
            EXPECT_EQ(testing::readFile(held.month), held.older);
        }

        // The next write takes what was held with it.
        const TimeRecord later = makeRecord(utc(2025, 3, 7, 12), utc(2025, 3, 7, 13));
        store.saveRecord(later);
        EXPECT_FALSE(store.hasChangesToWriteBack());
        store.deleteRecord(later);
        AutomergeStorageService fresh(held.folder.path(), {}, QTimeZone::utc());
        HeldMonth::expectBothAsTheyWere(fresh, held);
    }
}

// A month write that fails while the files hold all the store held (the folder moved away under
// it) takes nothing away from the store either: an older copy put in place before the next read is
// merged with what was held and written back, and the change that failed is not.
TEST(OutsideChangesTest, AMonthWriteThatFailsKeepsWhatTheStoreHeldWhereTheFileHeldItToo) {
    for (const auto& [what, change] : monthChanges()) {
        SCOPED_TRACE(what);
        HeldMonth held;
        {
            const testing::FileSizeLimit failing(16);
            EXPECT_THROW(change(held.store, held.ended, held.running), std::exception);
        }
        replaceFile(held.month, held.older);
        held.store.mergeExternalChanges();

        AutomergeStorageService fresh(held.folder.path(), {}, QTimeZone::utc());
        HeldMonth::expectBothAsTheyWere(fresh, held);
    }
}

// The same for the tags: a tags write that fails on disk keeps the tags held ahead of the file.
TEST(OutsideChangesTest, ATagsWriteThatFailsKeepsTheTagsHeldAheadOfTheFile) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const Tag work = makeTag("Work");
    store.saveTags({work, makeTag("Old")});
    const QString path = store.layout().tagsDocumentPath();
    const QByteArray older = testing::readFile(path);
    store.saveTags({work, makeTag("Home")});
    replaceFile(path, older);

    {
        const testing::FileSizeLimit full(16);
        EXPECT_EQ(sortedNames(store.loadTags()), (QStringList{"Home", "Work"})) << "merged, not written";
        EXPECT_THROW(store.saveTags({work}), std::exception);
        EXPECT_EQ(sortedNames(store.loadTags()), (QStringList{"Home", "Work"}));
        EXPECT_THROW(store.mutateTags([](const QList<Tag>&) { return QList<Tag>{}; }), std::exception);
        EXPECT_EQ(sortedNames(store.loadTags()), (QStringList{"Home", "Work"}));
        EXPECT_EQ(testing::readFile(path), older);
    }

    // The next write takes what was held with it.
    store.mutateTags([](QList<Tag> tags) { return withTag(std::move(tags), "Away"); });
    EXPECT_EQ(sortedNames(AutomergeStorageService(folder.path()).loadTags()),
              (QStringList{"Away", "Home", "Work"}))
        << "on disk";
}

} // namespace
} // namespace quorva
