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

class LegacyStore : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    LocalFileStorageService store{dir.path(), QTimeZone::utc()};
};

class LegacyFixture : public LegacyStore {
protected:
    void SetUp() override { copyFixture(dir.path()); }
};

} // namespace

TEST_F(LegacyFixture, ReadsEveryDecodableRecordLatestFirstAndSkipsTheRest) {
    // The fractional-second record and the file that is not JSON are skipped; notes.txt is ignored.
    EXPECT_EQ(ids(store.loadAllRecords()), (QList<QUuid>{morningId, reviewId, runningId}));
    EXPECT_EQ(ids(store.loadRunningRecords()), QList<QUuid>{runningId});

    const TimeRecord review = store.loadAllRecords().at(1);
    EXPECT_EQ(review.startTime(), at("2025-03-07T14:05:09Z"));
    EXPECT_EQ(review.endTime(), at("2025-03-07T15:35:09Z"));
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
    struct Case {
        const char* from;
        const char* to;
        QList<QUuid> expected;
    };
    const std::vector<Case> cases{
        {"2025-02-28T23:00:00Z", "2025-03-07T14:05:09Z", {reviewId, runningId}},
        {"2025-03-07T14:05:09Z", "2025-03-07T14:05:09Z", {reviewId}},
        {"2025-03-07T14:05:10Z", "2025-03-10T07:59:59Z", {}},
        {"2025-01-01T00:00:00Z", "2025-12-31T23:59:59Z", {morningId, reviewId, runningId}},
        {"2025-03-10T00:00:00Z", "2025-03-01T00:00:00Z", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(store.loadRecords(at(c.from), at(c.to))), c.expected) << c.from << " - " << c.to;
    store.loadAllRecords();
    for (const Case& c : cases)
        EXPECT_EQ(ids(store.loadRecords(at(c.from), at(c.to))), c.expected)
            << "cached " << c.from << " - " << c.to;
}

TEST_F(LegacyStore, RangeAcrossTheYearEndReadsBothMonthFolders) {
    store.saveRecord(record(QUuid::createUuid(), "2024-12-20T10:00:00Z"));
    store.saveRecord(record(QUuid::createUuid(), "2025-01-05T10:00:00Z"));
    store.saveRecord(record(QUuid::createUuid(), "2025-01-12T10:00:00Z"));
    LocalFileStorageService fresh(dir.path(), QTimeZone::utc());
    EXPECT_EQ(fresh.loadRecords(at("2024-12-15T00:00:00Z"), at("2025-01-10T00:00:00Z")).size(), 2);
}

TEST_F(LegacyStore, EmptyFolderReadsAsEmpty) {
    EXPECT_TRUE(store.loadTags().isEmpty());
    EXPECT_TRUE(store.loadAllRecords().isEmpty());
    EXPECT_TRUE(store.loadRunningRecords().isEmpty());
    EXPECT_TRUE(store.loadRecords(at("2020-01-01T00:00:00Z"), at("2030-01-01T00:00:00Z")).isEmpty());
}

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
    TimeRecord r(uuid("C3000000-0000-4000-8000-000000000001"), at("2025-03-07T14:05:09.750Z"), std::nullopt,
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
    TimeRecord r = record(QUuid::createUuid(), "2025-03-07T14:05:09Z");
    store.saveRecord(r);
    r.setComment(QString("second"));
    store.saveRecord(r);
    EXPECT_EQ(QDir(path("records/2025/03")).entryList(QDir::Files).size(), 1);
    LocalFileStorageService fresh(dir.path(), QTimeZone::utc());
    const auto all = fresh.loadAllRecords();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].comment(), QString("second"));
}

TEST_F(LegacyFixture, WrittenRecordsKeepTheCacheInStartOrder) {
    store.loadAllRecords();
    const TimeRecord latest = record(QUuid::createUuid(), "2026-01-01T00:00:00Z");
    const TimeRecord between = record(QUuid::createUuid(), "2025-03-08T00:00:00Z");
    store.saveRecord(latest);
    store.saveRecord(between);
    EXPECT_EQ(ids(store.loadAllRecords()),
              (QList<QUuid>{latest.id(), morningId, between.id(), reviewId, runningId}));
}

TEST_F(LegacyFixture, UpdateWithinTheSameSecondRewritesInPlace) {
    TimeRecord review = store.loadAllRecords().at(1);
    review.setComment(QString("edited"));
    review.setStartTime(review.startTime().addMSecs(400));
    store.updateRecord(review);
    EXPECT_TRUE(readFile(path("records/2025/03/2025-03-07_140509.json")).contains("edited"));
    EXPECT_EQ(QDir(path("records/2025/03")).entryList({"*.json"}, QDir::Files).size(), 4);
}

TEST_F(LegacyFixture, UpdateIntoAnotherMonthMovesTheFileButNotTheImages) {
    TimeRecord review = store.loadAllRecords().at(1);
    review.setStartTime(at("2025-04-01T09:00:00Z"));
    review.setEndTime(at("2025-04-01T10:00:00Z"));
    store.updateRecord(review);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/2025-03-07_140509.json")));
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/04/2025-04-01_090000.json")));
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03/" + reviewImage)));
    EXPECT_EQ(errorText<FileStorageError>([&] { store.loadImage(reviewImage, review); }),
              "Image not found: " + reviewImage);
    EXPECT_EQ(store.loadAllRecords().first().id(), reviewId);
}

TEST_F(LegacyFixture, DeleteRemovesImagesAndFile) {
    const TimeRecord review = store.loadAllRecords().at(1);
    store.deleteRecord(review);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/2025-03-07_140509.json")));
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/" + reviewImage)));
    EXPECT_EQ(ids(store.loadAllRecords()), (QList<QUuid>{morningId, runningId}));
}

TEST_F(LegacyFixture, DeleteOfAMissingFileRemovesImagesThenFailsWithThePath) {
    const TimeRecord moved = record(reviewId, "2025-03-07T14:05:10Z", nullptr, {reviewImage});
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
    const TimeRecord stranger = record(QUuid::createUuid(), "2025-03-07T14:05:09Z", "2025-03-07T14:30:00Z");

    const QString deleteError = errorText<FileStorageError>([&] { store.deleteRecord(stranger); });
    EXPECT_EQ(deleteError, "File not found: " + reviewFile);
    const QString saveError = errorText<FileStorageError>([&] { store.saveRecord(stranger); });
    EXPECT_TRUE(saveError.startsWith("Failed to write file: ")) << saveError.toStdString();
    const QString updateError = errorText<FileStorageError>([&] { store.updateRecord(stranger); });
    EXPECT_TRUE(updateError.startsWith("Failed to write file: ")) << updateError.toStdString();

    EXPECT_EQ(readFile(reviewFile), before);
    EXPECT_EQ(ids(store.loadAllRecords()), (QList<QUuid>{morningId, reviewId, runningId}));
}

TEST_F(LegacyStore, UpdateLeavesTheOldNameAloneWhenAnotherRecordTookIt) {
    TimeRecord mine = record(QUuid::createUuid(), "2025-03-07T14:05:09Z");
    store.saveRecord(mine);
    store.loadAllRecords();
    // Another program replaces the file with a record of its own that started in that second.
    const QString oldFile = path("records/2025/03/2025-03-07_140509.json");
    LocalFileStorageService other(dir.path(), QTimeZone::utc());
    QFile::remove(oldFile);
    const TimeRecord theirs = record(QUuid::createUuid(), "2025-03-07T14:05:09Z");
    other.saveRecord(theirs);

    mine.setStartTime(at("2025-03-08T10:00:00Z"));
    store.updateRecord(mine);
    EXPECT_TRUE(readFile(oldFile).contains(theirs.id().toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03/2025-03-08_100000.json")));
}

TEST_F(LegacyFixture, ImageNamesThatAreNotASingleFileNameNeverReachTheFileSystem) {
    const TimeRecord review = store.loadAllRecords().at(1);
    const QByteArray tagsBefore = readFile(path("tags.json"));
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
        EXPECT_NO_THROW(store.deleteImage(name, review));
        EXPECT_TRUE(store.imageURL(name, review).isEmpty());
    }
    TimeRecord hostile = review;
    hostile.setImages({"../../../tags.json", reviewImage});
    store.deleteRecord(hostile);
    EXPECT_EQ(readFile(path("tags.json")), tagsBefore);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03/" + reviewImage)));
}

TEST_F(LegacyStore, ImagesAreSavedLoadedAndDeleted) {
    const TimeRecord r = record(QUuid::createUuid(), "2025-05-02T08:00:00Z");
    const QString name = r.imageFilename("jpg");
    store.saveImage("jpeg bytes", r, name);
    EXPECT_EQ(store.imageURL(name, r).toLocalFile(), path("records/2025/05/" + name));
    EXPECT_EQ(store.loadImage(name, r), QByteArray("jpeg bytes"));
    store.deleteImage(name, r);
    EXPECT_NO_THROW(store.deleteImage(name, r));
    EXPECT_EQ(errorText<FileStorageError>([&] { store.loadImage(name, r); }), "Image not found: " + name);
}

TEST_F(LegacyStore, TagWritesAndTransforms) {
    const Tag work(QUuid::createUuid(), "Work", "#112233", at("2025-01-01T00:00:00Z"), false);
    store.mutateTags([&](const QList<Tag>& current) {
        EXPECT_TRUE(current.isEmpty());
        return QList<Tag>{work};
    });
    EXPECT_EQ(store.loadTags(), QList<Tag>{work});
    const QByteArray before = readFile(path("tags.json"));
    EXPECT_THROW(store.mutateTags([](const QList<Tag>&) -> QList<Tag> { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(readFile(path("tags.json")), before);
    store.saveTags({});
    EXPECT_TRUE(store.loadTags().isEmpty());
}

TEST_F(LegacyFixture, FilesAddedByOthersAppearOnlyAfterInvalidation) {
    EXPECT_EQ(store.loadAllRecords().size(), 3);
    LocalFileStorageService other(dir.path(), QTimeZone::utc());
    other.saveRecord(record(QUuid::createUuid(), "2025-03-20T10:00:00Z"));
    EXPECT_EQ(store.loadAllRecords().size(), 3);
    store.invalidateCache();
    EXPECT_EQ(store.loadAllRecords().size(), 4);
}
