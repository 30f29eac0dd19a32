#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/KeptChangesFolder.h"
#include "shared/storage/MonthSummaryCache.h"
#include "shared/storage/StorageFiles.h"
#include "support/FolderOnDisk.h"

#include <optional>

namespace quorva {
namespace {

using testing::makeRecord;
using testing::makeTag;
using testing::utc;

// A month document holding the records, as a run that kept them would hold it.
SharedDocument monthWith(const QList<TimeRecord>& records) {
    const SharedDocument document = AutomergeDocument::create();
    for (const TimeRecord& record : records)
        AutomergeTimeRecord::create(document, automerge::ROOT, record);
    AutomergeDocument::commitNow(*document);
    return document;
}

QList<QUuid> idsOnDisk(const QString& folder) {
    QList<QUuid> ids;
    for (const auto& [id, record] : test::FolderOnDisk::read(folder).records)
        ids.append(id);
    return testing::sortedIds(ids);
}

class KeptChanges : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString folder = root.filePath("Quorva");
    const QString march = KeptChangesFolder::monthPath({2025, 3});

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }
};

// Another program's kept changes are merged, but removed only once that program has ended: while it
// lives, the file is its own, and it may still grow.
TEST_F(KeptChanges, ARunningProgramsKeptFileIsMergedButNotRemoved) {
    const TimeRecord first = makeRecord(utc(2025, 3, 1, 9));
    std::optional<KeptChangesFolder> running(std::in_place, folder);
    running->keep({{march, monthWith({first})}});

    AutomergeStorageService store(folder, {}, QTimeZone::utc());
    store.loadAllRecords();
    EXPECT_EQ(idsOnDisk(folder), QList<QUuid>{first.id()}) << "written into the data folder";
    EXPECT_FALSE(running->keptFiles().empty()) << "its program still runs";

    running.reset();
    store.mergeExternalChanges();
    store.writeBackHeldChanges();
    EXPECT_TRUE(KeptChangesFolder(folder).keptFiles().empty()) << "removed once its program ended";
}

// Another program's kept change taken in by a write of this store, before any check: it is a change
// for the window until the records are read.
TEST_F(KeptChanges, AKeptChangeTakenInByAWriteIsAChangeUntilItIsRead) {
    AutomergeStorageService store(folder, {}, QTimeZone::utc());
    const TimeRecord ours = makeRecord(utc(2025, 3, 1, 9));
    store.saveRecord(ours);
    const TimeRecord theirs = makeRecord(utc(2025, 3, 2, 9));
    KeptChangesFolder(folder).keep({{march, monthWith({theirs})}});
    const TimeRecord later = makeRecord(utc(2025, 3, 3, 9));
    store.saveRecord(later);
    EXPECT_TRUE(store.hasExternalChanges());
    EXPECT_EQ(testing::sortedIds(testing::idsOf(store.loadAllRecords())),
              testing::sortedIds({ours.id(), theirs.id(), later.id()}));
    EXPECT_FALSE(store.hasExternalChanges());
}

// A run that keeps more after another program took its file in, and then ends: what it kept since
// is merged too before anything of it goes.
TEST_F(KeptChanges, AKeptFileWrittenAgainAfterItWasTakenInIsMergedWhole) {
    const TimeRecord first = makeRecord(utc(2025, 3, 1, 9));
    const TimeRecord second = makeRecord(utc(2025, 3, 2, 9));
    std::optional<KeptChangesFolder> running(std::in_place, folder);
    running->keep({{march, monthWith({first})}});

    AutomergeStorageService store(folder, {}, QTimeZone::utc());
    store.loadAllRecords();
    running->keep({{march, monthWith({first, second})}});
    running.reset();
    store.writeBackHeldChanges();
    EXPECT_EQ(idsOnDisk(folder), testing::sortedIds({first.id(), second.id()}));
    EXPECT_TRUE(KeptChangesFolder(folder).keptFiles().empty());
}

// The same at the worst moment: the run keeps more and ends after this program merged its file but
// before it removes it, once the data file holds what it merged. Only the very copy merged goes.
TEST_F(KeptChanges, AKeptFileWrittenAgainWhileItsMergeIsSavedStays) {
    const TimeRecord first = makeRecord(utc(2025, 3, 1, 9));
    const TimeRecord second = makeRecord(utc(2025, 3, 2, 9));
    std::optional<KeptChangesFolder> running(std::in_place, folder);
    running->keep({{march, monthWith({first})}});

    KeptChangesFolder taking(folder);
    taking.takeIn([](const QString&, const automerge::Document&) { return true; });
    const QString dataFile = QDir(folder).filePath(QStringLiteral("holds-the-merge"));
    ASSERT_TRUE(QFile(dataFile).open(QIODevice::WriteOnly));
    taking.removeWhatTheFilesHold([&](const QString&) {
        running->keep({{march, monthWith({first, second})}});
        running.reset();
        return QStringList{dataFile};
    });

    const std::vector<KeptChangesFolder::KeptFile> left = KeptChangesFolder(folder).keptFiles();
    ASSERT_EQ(left.size(), 1u) << "the file written since its merge was removed";
    const SharedDocument kept = AutomergeDocument::load(StorageFiles::readAll(left.front().file));
    EXPECT_EQ(MonthRecordIds::of(*kept).all, (QSet<QUuid>{first.id(), second.id()}));
}

// A run's kept file holds everything it kept, also when a later document lacks what an earlier one
// held (what a repair merged, kept beside a month that does not read).
TEST_F(KeptChanges, ARunsKeptFileIsTheUnionOfWhatItKept) {
    const TimeRecord first = makeRecord(utc(2025, 3, 1, 9));
    const TimeRecord second = makeRecord(utc(2025, 3, 2, 9));
    KeptChangesFolder kept(folder);
    kept.keep({{march, monthWith({first})}});
    kept.keep({{march, monthWith({second})}});
    const std::vector<KeptChangesFolder::KeptFile> files = kept.keptFiles();
    ASSERT_EQ(files.size(), 1u);
    const SharedDocument document = AutomergeDocument::load(StorageFiles::readAll(files.front().file));
    EXPECT_EQ(MonthRecordIds::of(*document).all, (QSet<QUuid>{first.id(), second.id()}));
}

// Kept folders and files are the user's alone.
TEST_F(KeptChanges, KeptFilesArePrivate) {
    KeptChangesFolder kept(folder);
    kept.keep({{march, monthWith({makeRecord(utc(2025, 3, 1, 9))})}});
    ASSERT_EQ(kept.keptFiles().size(), 1u);
    EXPECT_EQ(QFile::permissions(kept.keptFiles().front().file) & 0x0077, 0);
    for (const QString& dir : {KeptChangesFolder::root(), kept.path(), kept.runPath()})
        EXPECT_EQ(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0)
            << dir.toStdString();
}

// A tags file turned into a folder or a FIFO holds none of the tags: the tags held are kept.
TEST_F(KeptChanges, TagsHeldBesideATagsFileThatIsNoFileAreKept) {
    AutomergeStorageService store(folder, {}, QTimeZone::utc());
    store.saveTags({makeTag("base")});
    const QString tags = store.layout().tagsDocumentPath();
    ASSERT_TRUE(QFile::remove(tags));
    ASSERT_TRUE(QDir().mkdir(tags));
    store.writeBackBeforeEnding();
    const AutomergeStorageService::KeptAside kept = store.keepUnwrittenChangesAside();
    EXPECT_FALSE(kept.failure);
    EXPECT_EQ(kept.documents, 1);
    bool tagsKept = false;
    for (const auto& file : store.keptChanges().keptFiles())
        tagsKept = tagsKept || file.relative == KeptChangesFolder::tagsPath;
    EXPECT_TRUE(tagsKept);
}

// Tags kept by a run that ended, beside a tags file that reads as nothing (emptied on a full disk):
// they are held, as tags held beside a file that stopped reading are, and once the file has stayed so
// it is set aside and they are written in its place. Waiting for the file to read would keep them
// out of the window, and out of the folder, for good.
TEST_F(KeptChanges, KeptTagsBesideATagsFileThatDoesNotReadAreWrittenInItsPlace) {
    const Tag work = makeTag("Work");
    {
        AutomergeStorageService before(folder, {}, QTimeZone::utc());
        before.saveTags({work});
    }
    const SharedDocument tags = AutomergeDocument::load(testing::readFile(folder + "/tags.automerge"));
    KeptChangesFolder(folder).keep({{KeptChangesFolder::tagsPath, tags}});
    testing::writeFile(folder + "/tags.automerge", {});

    testing::ManualClock clock;
    AutomergeStorageService store(folder, clock.function(), QTimeZone::utc());
    EXPECT_EQ(store.loadTags().size(), 1) << "held while the file is judged";
    store.writeBackHeldChanges();
    EXPECT_EQ(testing::readFile(folder + "/tags.automerge"), QByteArray()) << "judged broken too soon";
    clock.advance(4);
    store.writeBackHeldChanges();
    const QList<Tag> loaded = store.loadTags();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first().id(), work.id());
    ASSERT_EQ(test::FolderOnDisk::read(folder).tags.size(), 1u) << "written in the file's place";
    EXPECT_TRUE(KeptChangesFolder(folder).keptFiles().empty());
}

} // namespace
} // namespace quorva
