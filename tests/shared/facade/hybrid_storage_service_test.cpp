#include "shared/storage/HybridStorageService.h"

#include "../legacy/legacy_test_support.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/FileStorageError.h"
#include "shared/storage/LocalFileStorageService.h"
#include "shared/tracking/TimeTrackingService.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace legacytest;
using quorva::AutomergeStorageService;
using quorva::FileStorageError;
using quorva::HybridStorageService;

namespace {

// Sorted: the automerge store lists tags in its own order.
QStringList tagNames(const QList<Tag>& tags) {
    QStringList names;
    for (const Tag& tag : tags)
        names.append(tag.name());
    names.sort();
    return names;
}

// Every file of a folder with its bytes, to show that an operation rewrote nothing.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(file, readFile(file));
    }
    return files;
}

class Facade : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    AutomergeStorageService automerge{dir.path(), {}, QTimeZone::utc()};
    HybridStorageService facade{dir.path(), QTimeZone::utc()};
};

// The legacy fixture tree plus automerge data: the review record edited there (new comment, start
// moved by a minute) and one record that only the automerge store holds.
class FacadeOverLegacyFolder : public Facade {
protected:
    TimeRecord editedReview =
        makeRecord(utc(2025, 3, 7, 14, 6), utc(2025, 3, 7, 15, 35, 9), {reviewImage}, reviewId);
    TimeRecord automergeOnly = makeRecord(utc(2025, 3, 20, 9), utc(2025, 3, 20, 10), {},
                                          uuid("D4000000-0000-4000-8000-000000000001"));

    void SetUp() override {
        copyFixture(dir.path());
        editedReview.setComment(QString("edited in the app"));
        automerge.saveRecord(editedReview);
        automerge.saveRecord(automergeOnly);
    }
};

} // namespace

TEST_F(FacadeOverLegacyFolder, ReadsBothStoresAndTheAutomergeVersionWins) {
    const QList<TimeRecord> all = facade.loadAllRecords();
    EXPECT_EQ(idsOf(all), (QList<QUuid>{automergeOnly.id(), morningId, reviewId, runningId}));
    EXPECT_EQ(all[2].comment(), QString("edited in the app"));
    EXPECT_EQ(all[2].startTime(), utc(2025, 3, 7, 14, 6));
    EXPECT_EQ(idsOf(facade.loadRunningRecords()), QList<QUuid>{runningId});
}

TEST_F(FacadeOverLegacyFolder, RangeReadComparesIdentifiersWithinTheRangeOnly) {
    // The automerge version of the review starts after the range ends, so the legacy one shows.
    const QList<TimeRecord> range = facade.loadRecords(utc(2025, 3, 7), utc(2025, 3, 7, 14, 5, 30));
    ASSERT_EQ(idsOf(range), QList<QUuid>{reviewId});
    EXPECT_EQ(range[0].comment(), QString("Design review"));
}

TEST_F(Facade, EqualStartTimesPutTheAutomergeRecordFirst) {
    const auto merged = HybridStorageService::mergeRecords(
        {makeRecord(utc(2025, 3, 7, 10), std::nullopt, {}, uuid("E0000000-0000-4000-8000-000000000001"))},
        {makeRecord(utc(2025, 3, 7, 10), std::nullopt, {}, uuid("E0000000-0000-4000-8000-000000000002")),
         makeRecord(utc(2025, 3, 7, 11), std::nullopt, {}, uuid("E0000000-0000-4000-8000-000000000003")),
         makeRecord(utc(2025, 3, 1, 11), std::nullopt, {}, uuid("E0000000-0000-4000-8000-000000000001"))});
    EXPECT_EQ(idsOf(merged), (QList<QUuid>{uuid("E0000000-0000-4000-8000-000000000003"),
                                           uuid("E0000000-0000-4000-8000-000000000001"),
                                           uuid("E0000000-0000-4000-8000-000000000002")}));
}

// Legacy records name legacy tags, so while legacy reads are on the tags of both stores show,
// combined by identifier with the automerge copy winning.
TEST_F(FacadeOverLegacyFolder, TagsOfBothStoresShowWhileLegacyReadsAreOn) {
    const QUuid clientA = uuid("6F1C2D3E-0A1B-4C2D-8E3F-000000000001");
    const QUuid admin = uuid("6F1C2D3E-0A1B-4C2D-8E3F-000000000002");
    EXPECT_EQ(tagNames(facade.loadTags()), (QStringList{"Admin", "Client A"}));

    const Tag work(QUuid::createUuid(), "Work", "#123456", utc(2025, 1, 1), false);
    const Tag renamed(clientA, "Client A (old)", "#3A7BD5", utc(2025, 1, 2, 9), false);
    facade.saveTags({work, renamed});
    const QList<Tag> tags = facade.loadTags();
    EXPECT_EQ(tagNames(tags), (QStringList{"Admin", "Client A (old)", "Work"}));
    EXPECT_TRUE(readFile(path("tags.json")).contains("Client A"));

    // Once legacy data is known to be in the automerge store, only its tags count.
    HybridStorageService migrated{dir.path(), QTimeZone::utc()};
    automerge.saveTags({work, renamed});
    for (const TimeRecord& legacy :
         quorva::LocalFileStorageService(dir.path(), QTimeZone::utc()).loadAllRecords())
        automerge.saveRecord(legacy);
    automerge.saveTags({work, renamed, Tag(admin, "Admin", "#D53A7B", utc(2025, 1, 3, 10, 30), true)});
    migrated.checkAndMigrate({});
    ASSERT_TRUE(migrated.isMigrationComplete());
    automerge.saveTags({work});
    EXPECT_EQ(tagNames(migrated.loadTags()), QStringList{"Work"});
}

// Looking a tag up by name finds a legacy tag even after the first new tag was created, instead of
// creating a second tag of that name; legacy tags left unchanged are not copied.
TEST_F(FacadeOverLegacyFolder, TagLookupFindsLegacyTagsNextToNewOnes) {
    auto shared = std::make_shared<HybridStorageService>(dir.path(), QTimeZone::utc());
    quorva::TimeTrackingService tracking(shared, {}, QTimeZone::utc());
    const Tag created = tracking.createTag("Work");
    const Tag found = tracking.getOrCreateTag("client a");
    EXPECT_EQ(found.id(), uuid("6F1C2D3E-0A1B-4C2D-8E3F-000000000001"));
    EXPECT_EQ(tagNames(shared->loadTags()), (QStringList{"Admin", "Client A", "Work"}));
    EXPECT_EQ(tagNames(automerge.loadTags()), QStringList{"Work"});

    Tag renamed = found;
    renamed.setName("Client B");
    tracking.updateTag(renamed);
    EXPECT_EQ(tagNames(shared->loadTags()), (QStringList{"Admin", "Client B", "Work"}));
    EXPECT_EQ(tracking.getOrCreateTag("Work").id(), created.id());
}

// The migration check must not hide records that exist only in the legacy layout.
TEST_F(FacadeOverLegacyFolder, CheckKeepsLegacyReadsWhileLegacyDataIsMissingFromAutomerge) {
    const auto before = snapshot(dir.path());
    int progressCalls = 0;
    facade.checkAndMigrate([&](const QString&) { ++progressCalls; });
    EXPECT_FALSE(facade.isMigrationComplete());
    EXPECT_EQ(progressCalls, 0);
    EXPECT_EQ(idsOf(facade.loadAllRecords()),
              (QList<QUuid>{automergeOnly.id(), morningId, reviewId, runningId}));
    EXPECT_EQ(facade.loadTags().size(), 2);
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(FacadeOverLegacyFolder, CheckTurnsLegacyReadsOffOnceAutomergeHoldsEverything) {
    quorva::LocalFileStorageService legacy(dir.path(), QTimeZone::utc());
    for (const TimeRecord& r : legacy.loadAllRecords()) {
        if (r.id() != reviewId)
            automerge.saveRecord(r);
    }
    automerge.saveTags(legacy.loadTags());
    facade.checkAndMigrate();
    EXPECT_TRUE(facade.isMigrationComplete());

    // A legacy file that appears afterwards is no longer read.
    legacy.saveRecord(makeRecord(utc(2025, 3, 25, 10)));
    facade.invalidateCache();
    EXPECT_EQ(facade.loadAllRecords().size(), 4);
    EXPECT_EQ(facade.loadRecords(utc(2025, 3, 25), utc(2025, 3, 26)).size(), 0);
}

TEST_F(Facade, CheckOnAnEmptyFolderCompletesWithoutWritingAnything) {
    facade.checkAndMigrate();
    EXPECT_TRUE(facade.isMigrationComplete());
    EXPECT_TRUE(snapshot(dir.path()).isEmpty());
}

TEST_F(FacadeOverLegacyFolder, DeleteReachesBothStores) {
    facade.deleteRecord(editedReview);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/2025-03-07_140509.json")));
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/" + reviewImage)));
    EXPECT_EQ(idsOf(facade.loadAllRecords()), (QList<QUuid>{automergeOnly.id(), morningId, runningId}));
    // Only in the automerge store: the legacy store's "not found" is dropped.
    EXPECT_NO_THROW(facade.deleteRecord(automergeOnly));
    EXPECT_EQ(idsOf(facade.loadAllRecords()), (QList<QUuid>{morningId, runningId}));
}

// An automerge record that started in the same second as a legacy one has the legacy record's file
// name; deleting it must leave the legacy record alone.
TEST_F(FacadeOverLegacyFolder, DeleteLeavesACollidingLegacyFileAlone) {
    const QString morningFile = path("records/2025/03/2025-03-10_080000.json");
    const QByteArray before = readFile(morningFile);
    const TimeRecord sameSecond = makeRecord(utc(2025, 3, 10, 8), utc(2025, 3, 10, 8, 30));
    facade.saveRecord(sameSecond);
    facade.deleteRecord(sameSecond);
    EXPECT_EQ(readFile(morningFile), before);
    EXPECT_TRUE(idsOf(facade.loadAllRecords()).contains(morningId));
    EXPECT_FALSE(idsOf(facade.loadAllRecords()).contains(sameSecond.id()));
}

TEST_F(FacadeOverLegacyFolder, ImagesFallBackToTheLegacyStore) {
    EXPECT_EQ(facade.loadImage(reviewImage, editedReview), readFile(path("records/2025/03/" + reviewImage)));
    const QString missing = editedReview.imageFilename("jpg");
    EXPECT_EQ(errorText<FileStorageError>([&] { facade.loadImage(missing, editedReview); }),
              "Image not found: " + missing);
    // A folder where the image should be cannot be read: the legacy store's error reaches the caller.
    QDir().mkpath(path("records/2025/03/folder.jpg"));
    EXPECT_TRUE(errorText<FileStorageError>([&] {
                    facade.loadImage("folder.jpg", editedReview);
                }).startsWith("Failed to read file: "));
    EXPECT_EQ(facade.imageURL(reviewImage, editedReview).toLocalFile(),
              path("records/2025/03/" + reviewImage));
}

TEST_F(FacadeOverLegacyFolder, ImagesAreWrittenAndDeletedInTheMonthFolder) {
    const QString name = automergeOnly.imageFilename("png");
    facade.saveImage("png bytes", automergeOnly, name);
    EXPECT_EQ(readFile(path("records/2025/03/" + name)), QByteArray("png bytes"));
    facade.deleteImage(name, automergeOnly);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/" + name)));
    EXPECT_NO_THROW(facade.deleteImage(name, automergeOnly));
}

TEST_F(FacadeOverLegacyFolder, UnreadableLegacyFilesAreNotStorageWarnings) {
    // The fixture holds a legacy file that is not JSON and one with fractional seconds.
    facade.loadAllRecords();
    EXPECT_TRUE(facade.unreadableFiles().isEmpty());
}

TEST_F(FacadeOverLegacyFolder, InvalidationReachesTheLegacyCache) {
    EXPECT_EQ(facade.loadAllRecords().size(), 4);
    quorva::LocalFileStorageService other(dir.path(), QTimeZone::utc());
    other.saveRecord(makeRecord(utc(2025, 3, 26, 10)));
    EXPECT_EQ(facade.loadAllRecords().size(), 4);
    facade.invalidateCache();
    EXPECT_EQ(facade.loadAllRecords().size(), 5);
}

TEST_F(FacadeOverLegacyFolder, WritesGoToTheAutomergeStoreOnly) {
    const auto legacyBefore = readFile(path("records/2025/03/2025-03-07_140509.json"));
    TimeRecord review = editedReview;
    review.setComment(QString("changed again"));
    facade.updateRecord(review);
    EXPECT_EQ(readFile(path("records/2025/03/2025-03-07_140509.json")), legacyBefore);
    AutomergeStorageService fresh(dir.path(), {}, QTimeZone::utc());
    bool found = false;
    for (const TimeRecord& r : fresh.loadAllRecords()) {
        if (r.id() == reviewId) {
            EXPECT_EQ(r.comment(), QString("changed again"));
            found = true;
        }
    }
    EXPECT_TRUE(found);
}
