/*
 * Exercises the legacy JSON store against real temporary folders, either empty or filled with the
 * shared fixture tree. Records live in month folders under a file name made from their start
 * second, images sit in the month folder of their record, and tags share one tags.json. Many tests
 * first call loadAllRecords to fill the cache, then change something and check both the files and
 * the next read. A second store on the same folder serves to read what really reached the disk, or
 * to play another program writing there.
 */
#include "shared/storage/LocalFileStorageService.h"

#include "legacy_test_support.h"
#include "shared/storage/FileStorageError.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace legacytest;
using quorva::FileStorageError;
using quorva::LocalFileStorageService;

namespace {

// The order of the members matters: store is initialised from dir.path(), so dir must be declared
// first. It is also destroyed last, which keeps the folder in place for as long as the store
// exists.
class LegacyStore : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    LocalFileStorageService store{dir.path(), QTimeZone::utc()};
};

class LegacyFixture : public LegacyStore {
protected:
    // The store has already been constructed on the empty folder when the fixture is copied in, so
    // these tests depend on it reading the files at the first load and not in its constructor.
    void SetUp() override { copyFixture(dir.path()); }
};

} // namespace

TEST_F(LegacyFixture, ReadsEveryDecodableRecordLatestFirstAndSkipsTheRest) {
    // The fractional-second record and the file that is not JSON are skipped; notes.txt is ignored.
    EXPECT_EQ(idsOf(store.loadAllRecords()), (QList<QUuid>{morningId, reviewId, runningId}));
    EXPECT_EQ(idsOf(store.loadRunningRecords()), QList<QUuid>{runningId});

    // The list runs morning, review, running, so index 1 is the review record. Later fixture tests
    // fetch it the same way.
    const TimeRecord review = store.loadAllRecords().at(1);
    EXPECT_EQ(review.startTime(), utc(2025, 3, 7, 14, 5, 9));
    EXPECT_EQ(review.endTime(), utc(2025, 3, 7, 15, 35, 9));
    EXPECT_EQ(review.comment(), QString("Design review"));
    EXPECT_EQ(review.images(), QStringList{reviewImage});
    EXPECT_EQ(review.metadata().value("source"), QString("legacy"));
}

TEST_F(LegacyFixture, TagsComeBackInFileOrder) {
    const QList<Tag> tags = store.loadTags();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].name(), QString("Client A"));
    EXPECT_EQ(tags[1].name(), QString("Admin"));
    EXPECT_TRUE(tags[1].isArchived());
}

TEST_F(LegacyFixture, RangeReadsIncludeBothBoundsFromDiskAndFromCache) {
    const auto text = [](const QDateTime& instant) { return instant.toString(Qt::ISODate).toStdString(); };
    struct Case {
        QDateTime from;
        QDateTime to;
        QList<QUuid> expected;
    };
    // The second case has equal bounds at the review's exact start and still finds it, which
    // proves both ends inclusive. The third begins one second later and finds nothing. The last
    // has its start after its end and must give an empty list, not an error.
    const std::vector<Case> cases{
        {utc(2025, 2, 28, 23), utc(2025, 3, 7, 14, 5, 9), {reviewId, runningId}},
        {utc(2025, 3, 7, 14, 5, 9), utc(2025, 3, 7, 14, 5, 9), {reviewId}},
        {utc(2025, 3, 7, 14, 5, 10), utc(2025, 3, 10, 7, 59, 59), {}},
        {utc(2025, 1, 1), utc(2025, 12, 31, 23, 59, 59), {morningId, reviewId, runningId}},
        {utc(2025, 3, 10), utc(2025, 3, 1), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(store.loadRecords(c.from, c.to)), c.expected) << text(c.from) << " - " << text(c.to);
    // The first pass ran before this call; from here the same ranges must give the same answers
    // out of the filled cache.
    store.loadAllRecords();
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(store.loadRecords(c.from, c.to)), c.expected)
            << "cached " << text(c.from) << " - " << text(c.to);
}

TEST_F(LegacyStore, RangeAcrossTheYearEndReadsBothMonthFolders) {
    store.saveRecord(makeRecord(utc(2024, 12, 20, 10)));
    store.saveRecord(makeRecord(utc(2025, 1, 5, 10)));
    store.saveRecord(makeRecord(utc(2025, 1, 12, 10)));
    // A new store has no cached copy of the three saves, so the range has to be resolved from the
    // folders 2024/12 and 2025/01. The record of 12 January lies in a folder that is read but
    // after the upper bound of 10 January, hence 2 and not 3.
    LocalFileStorageService fresh(dir.path(), QTimeZone::utc());
    EXPECT_EQ(fresh.loadRecords(utc(2024, 12, 15), utc(2025, 1, 10)).size(), 2);
}

TEST_F(LegacyStore, EmptyFolderReadsAsEmpty) {
    EXPECT_TRUE(store.loadTags().isEmpty());
    EXPECT_TRUE(store.loadAllRecords().isEmpty());
    EXPECT_TRUE(store.loadRunningRecords().isEmpty());
    EXPECT_TRUE(store.loadRecords(utc(2020, 1, 1), utc(2030, 1, 1)).isEmpty());
}

// A missing tags.json reads as an empty list, but one that exists must decode: an empty file, an
// id of the wrong type and a missing "tags" key all fail. The valid file at the end shows that an
// earlier failure is not remembered.
TEST_F(LegacyStore, TagsFileThatDoesNotDecodeFails) {
    for (const QByteArray& content :
         {QByteArray(""), QByteArray("{\"tags\": [{\"id\": 3}]}"), QByteArray("{}")}) {
        writeFile(path("tags.json"), content);
        try {
            store.loadTags();
            ADD_FAILURE() << "expected decodingFailed for " << content.constData();
        } catch (const FileStorageError& error) {
            EXPECT_EQ(error.kind(), FileStorageError::Kind::decodingFailed);
        }
    }
    writeFile(path("tags.json"), "{\"tags\": []}");
    EXPECT_TRUE(store.loadTags().isEmpty());
}

TEST_F(LegacyStore, RecordFileIsPrettyPrintedWithSortedKeysAndWholeSeconds) {
    // The start carries 750 ms, which both the file name and the "startTime" text drop:
    // 14:05:09.750 becomes 140509 and 14:05:09Z. The absent end time leaves its key out altogether
    // instead of writing null, and the ids are written in upper case.
    TimeRecord r(uuid("C3000000-0000-4000-8000-000000000001"), utc(2025, 3, 7, 14, 5, 9, 750), std::nullopt,
                 uuid("6F1C2D3E-0A1B-4C2D-8E3F-000000000001"), QString("x"), {}, {{"k", "v"}});
    store.saveRecord(r);
    EXPECT_EQ(readFile(path("records/2025/03/2025-03-07_140509.json")),
              QByteArray("{\n"
                         "    \"comment\": \"x\",\n"
                         "    \"id\": \"C3000000-0000-4000-8000-000000000001\",\n"
                         "    \"images\": [\n"
                         "    ],\n"
                         "    \"metadata\": {\n"
                         "        \"k\": \"v\"\n"
                         "    },\n"
                         "    \"startTime\": \"2025-03-07T14:05:09Z\",\n"
                         "    \"tagId\": \"6F1C2D3E-0A1B-4C2D-8E3F-000000000001\"\n"
                         "}\n"));
}

TEST_F(LegacyStore, SavingTwiceLeavesOneFileAndOneEntry) {
    TimeRecord r = makeRecord(utc(2025, 3, 7, 14, 5, 9));
    store.saveRecord(r);
    r.setComment(QString("second"));
    store.saveRecord(r);
    EXPECT_EQ(QDir(path("records/2025/03")).entryList(QDir::Files).size(), 1);
    // Reading through a new store shows that the second comment reached the file and not just the
    // first store's cache.
    LocalFileStorageService fresh(dir.path(), QTimeZone::utc());
    const auto all = fresh.loadAllRecords();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].comment(), QString("second"));
}

TEST_F(LegacyFixture, WrittenRecordsKeepTheCacheInStartOrder) {
    // Fills the cache first, so the two saves have to be placed into an existing list: the 2026
    // record at the front, the one of 8 March between morning and review.
    store.loadAllRecords();
    const TimeRecord latest = makeRecord(utc(2026, 1, 1));
    const TimeRecord between = makeRecord(utc(2025, 3, 8));
    store.saveRecord(latest);
    store.saveRecord(between);
    EXPECT_EQ(idsOf(store.loadAllRecords()),
              (QList<QUuid>{latest.id(), morningId, between.id(), reviewId, runningId}));
}

TEST_F(LegacyFixture, UpdateWithinTheSameSecondRewritesInPlace) {
    TimeRecord review = store.loadAllRecords().at(1);
    review.setComment(QString("edited"));
    // 400 ms stay within second 14:05:09, so the file name derived from the start is unchanged and
    // the update must overwrite that file, not add or move one.
    review.setStartTime(review.startTime().addMSecs(400));
    store.updateRecord(review);
    EXPECT_TRUE(readFile(path("records/2025/03/2025-03-07_140509.json")).contains("edited"));
    EXPECT_EQ(QDir(path("records/2025/03")).entryList({"*.json"}, QDir::Files).size(), 4);
}

TEST_F(LegacyFixture, UpdateIntoAnotherMonthMovesTheFileButNotTheImages) {
    TimeRecord review = store.loadAllRecords().at(1);
    review.setStartTime(utc(2025, 4, 1, 9));
    review.setEndTime(utc(2025, 4, 1, 10));
    store.updateRecord(review);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/2025-03-07_140509.json")));
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/04/2025-04-01_090000.json")));
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03/" + reviewImage)));
    // Images are looked up in the month folder of the record's current start. The record now
    // points to 2025/04 while its image is still in 2025/03, so the load fails although the file
    // exists.
    EXPECT_EQ(errorText<FileStorageError>([&] { store.loadImage(reviewImage, review); }),
              "Image not found: " + reviewImage);
    EXPECT_EQ(store.loadAllRecords().first().id(), reviewId);
}

TEST_F(LegacyFixture, DeleteRemovesImagesAndFile) {
    const TimeRecord review = store.loadAllRecords().at(1);
    store.deleteRecord(review);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/2025-03-07_140509.json")));
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/" + reviewImage)));
    EXPECT_EQ(idsOf(store.loadAllRecords()), (QList<QUuid>{morningId, runningId}));
}

TEST_F(LegacyFixture, DeleteOfAMissingFileRemovesImagesThenFailsWithThePath) {
    // Has the review's id and image but starts one second later, so its derived file name ends in
    // 140510, which does not exist. The delete goes by that name and does not search for the id,
    // so the file ending in 140509 survives; the image is already gone when the error is raised.
    const TimeRecord moved = makeRecord(utc(2025, 3, 7, 14, 5, 10), std::nullopt, {reviewImage}, reviewId);
    EXPECT_EQ(errorText<FileStorageError>([&] { store.deleteRecord(moved); }),
              "File not found: " + path("records/2025/03/2025-03-07_140510.json"));
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/" + reviewImage)));
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03/2025-03-07_140509.json")));
}

// A record that starts in the same second as another has the other's file name: deletes, saves
// and updates must leave the other record's file alone.
TEST_F(LegacyFixture, CollidingRecordNeverTouchesTheOtherRecordsFile) {
    const QString reviewFile = path("records/2025/03/2025-03-07_140509.json");
    const QByteArray before = readFile(reviewFile);
    const TimeRecord stranger = makeRecord(utc(2025, 3, 7, 14, 5, 9), utc(2025, 3, 7, 14, 30));

    // The file exists but holds another record's id, so for the stranger it counts as not found.
    // Save and update reach the same file name and must fail instead of overwriting it.
    const QString deleteError = errorText<FileStorageError>([&] { store.deleteRecord(stranger); });
    EXPECT_EQ(deleteError, "File not found: " + reviewFile);
    const QString saveError = errorText<FileStorageError>([&] { store.saveRecord(stranger); });
    EXPECT_TRUE(saveError.startsWith("Failed to write file: ")) << saveError.toStdString();
    const QString updateError = errorText<FileStorageError>([&] { store.updateRecord(stranger); });
    EXPECT_TRUE(updateError.startsWith("Failed to write file: ")) << updateError.toStdString();

    EXPECT_EQ(readFile(reviewFile), before);
    EXPECT_EQ(idsOf(store.loadAllRecords()), (QList<QUuid>{morningId, reviewId, runningId}));
}

TEST_F(LegacyStore, UpdateLeavesTheOldNameAloneWhenAnotherRecordTookIt) {
    TimeRecord mine = makeRecord(utc(2025, 3, 7, 14, 5, 9));
    store.saveRecord(mine);
    // Leaves the store with a cached view of the old file, which the other program then changes
    // behind its back.
    store.loadAllRecords();
    // Another program replaces the file with a record of its own that started in that second.
    const QString oldFile = path("records/2025/03/2025-03-07_140509.json");
    LocalFileStorageService other(dir.path(), QTimeZone::utc());
    // The old file has to go first, because saveRecord refuses a name that is held by a different
    // record.
    QFile::remove(oldFile);
    const TimeRecord theirs = makeRecord(utc(2025, 3, 7, 14, 5, 9));
    other.saveRecord(theirs);

    // The move to 8 March would normally remove the old file. It may do so only while that file
    // still holds this record, otherwise the other program's record would be lost.
    mine.setStartTime(utc(2025, 3, 8, 10));
    store.updateRecord(mine);
    EXPECT_TRUE(readFile(oldFile).contains(theirs.id().toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03/2025-03-08_100000.json")));
}

TEST_F(LegacyFixture, ImageNamesThatAreNotASingleFileNameNeverReachTheFileSystem) {
    const TimeRecord review = store.loadAllRecords().at(1);
    const QByteArray tagsBefore = readFile(path("tags.json"));
    // From records/2025/03, "../../../tags.json" leads to the store's own tags.json. The "../03/"
    // name resolves to an existing image and is refused all the same: the rule concerns the form
    // of the name, not where it ends up. Backslashes, the empty name, dot names and an embedded
    // null character are refused too.
    const QStringList badNames{
        "../../../tags.json",         "../03/" + reviewImage, "a/b.jpg", "a\\b.jpg", "", ".", "..",
        QString("x") + QChar(0) + "y"};
    for (const QString& name : badNames) {
        try {
            store.loadImage(name, review);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const FileStorageError& error) {
            EXPECT_EQ(error.kind(), FileStorageError::Kind::imageNotFound);
            EXPECT_EQ(error.value(), name);
        }
        EXPECT_TRUE(errorText<FileStorageError>([&] {
                        store.saveImage("bytes", review, name);
                    }).startsWith("Failed to write image: "));
        // Deleting by such a name is silently ignored, while loading and saving throw and imageURL
        // returns an empty URL.
        EXPECT_NO_THROW(store.deleteImage(name, review));
        EXPECT_TRUE(store.imageURL(name, review).isEmpty());
    }
    TimeRecord hostile = review;
    // One bad name in a record's image list must not stop the delete: it is skipped, and the valid
    // image after it is still removed.
    hostile.setImages({"../../../tags.json", reviewImage});
    store.deleteRecord(hostile);
    EXPECT_EQ(readFile(path("tags.json")), tagsBefore);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/" + reviewImage)));
}

TEST_F(LegacyStore, ImagesAreSavedLoadedAndDeleted) {
    const TimeRecord r = makeRecord(utc(2025, 5, 2, 8));
    const QString name = r.imageFilename("jpg");
    // The record itself is never saved; its start alone selects 2025/05, so saving an image needs
    // no record file beforehand.
    store.saveImage("jpeg bytes", r, name);
    EXPECT_EQ(store.imageURL(name, r).toLocalFile(), path("records/2025/05/" + name));
    EXPECT_EQ(store.loadImage(name, r), QByteArray("jpeg bytes"));
    store.deleteImage(name, r);
    // Deleting an image that is already gone is not an error, unlike loading it.
    EXPECT_NO_THROW(store.deleteImage(name, r));
    EXPECT_EQ(errorText<FileStorageError>([&] { store.loadImage(name, r); }), "Image not found: " + name);
}

TEST_F(LegacyStore, TagWritesAndTransforms) {
    const Tag work(QUuid::createUuid(), "Work", "#112233", utc(2025, 1, 1), false);
    store.mutateTags([&](const QList<Tag>& current) {
        EXPECT_TRUE(current.isEmpty());
        return QList<Tag>{work};
    });
    EXPECT_EQ(store.loadTags(), QList<Tag>{work});
    const QByteArray before = readFile(path("tags.json"));
    // The lambda only throws, so without the explicit return type it would be deduced as void. The
    // exception must reach the caller unchanged, and since the transform produced no list,
    // tags.json keeps its bytes.
    EXPECT_THROW(store.mutateTags([](const QList<Tag>&) -> QList<Tag> { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(readFile(path("tags.json")), before);
    store.saveTags({});
    EXPECT_TRUE(store.loadTags().isEmpty());
}

TEST_F(LegacyFixture, FilesAddedByOthersAppearOnlyAfterInvalidation) {
    EXPECT_EQ(store.loadAllRecords().size(), 3);
    // The other store writes to the same folder, but the first one keeps answering 3 from its
    // cache until invalidateCache makes it read the files again and find 4.
    LocalFileStorageService other(dir.path(), QTimeZone::utc());
    other.saveRecord(makeRecord(utc(2025, 3, 20, 10)));
    EXPECT_EQ(store.loadAllRecords().size(), 3);
    store.invalidateCache();
    EXPECT_EQ(store.loadAllRecords().size(), 4);
}
