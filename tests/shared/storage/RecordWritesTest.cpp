/*
 * Drives saves, updates, timer stops, deletes and image operations, and compares the files on disk
 * as well as what services read back, since a service's memory could hide a wrong file. A record
 * is filed in the month of its start, so changing the start moves its entry and images; a month
 * that cannot be read makes a write stop if it might duplicate the record or leave a copy behind.
 * Further services on the same folder play other writers or a restart, and what each has read
 * beforehand often decides the outcome.
 */
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/automerge/AutomergeProperty.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/FileStorageError.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/UuidText.h"

namespace quorva {
namespace {

using testing::makeRecord;
using testing::utc;

class RecordWritesTest : public ::testing::Test {
protected:
    // The three members depend on each other in this order: the store needs the folder path, which
    // needs the parent. The data folder is a child that the fixture does not create, so tests can
    // watch the first write make it and can rename it within the parent.
    QTemporaryDir parent;
    QString folder = parent.filePath("data");
    AutomergeStorageService store{folder, {}, QTimeZone::utc()};

    QString monthFile(int year, int month) const { return store.layout().recordDocumentPath(year, month); }
    QString imageFile(int year, int month, const QString& name) const {
        return store.layout().imageDirectoryPath(year, month) + "/" + name;
    }
    // Loads the document from disk each time, so the keys seen are those in the file and not what
    // the store remembers.
    std::vector<std::string> keysIn(const QString& path) const {
        return AutomergeDocument::load(testing::readFile(path))->keys(automerge::ROOT);
    }
    // Gives the spelling the store writes as a key, which lets tests tell it from the same id in
    // lower case.
    static std::string key(const TimeRecord& record) { return UuidText::format(record.id()).toStdString(); }
};

TEST_F(RecordWritesTest, SaveIntoAnEmptyFolderCreatesTheLayout) {
    const TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    store.saveRecord(record);

    EXPECT_TRUE(QFileInfo(folder + "/records/2025/03.automerge").isFile());
    EXPECT_TRUE(QFileInfo(folder + "/.quorva.writelock.nosync").isFile());
    // Hidden entries are listed too, so a temporary or recovery file left beside the month would
    // fail the test.
    EXPECT_EQ(
        QDir(folder + "/records/2025").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"03.automerge"});
    EXPECT_EQ(keysIn(monthFile(2025, 3)), std::vector<std::string>{key(record)});
    EXPECT_EQ(store.loadAllRecords(), QList<TimeRecord>{record});
}

// The folder is shared with other machines and tools: nothing but these names may appear in it.
TEST_F(RecordWritesTest, FolderHoldsExactlyTheExpectedFiles) {
    store.saveTags({testing::makeTag("Work")});
    TimeRecord record = makeRecord(utc(2025, 3, 7, 9), utc(2025, 3, 7, 10), {"photo.jpg"});
    store.saveRecord(record);
    store.saveImage("jpeg", record, "photo.jpg");
    // One minute before midnight UTC on 31 December still belongs to 2024/12, because the store's
    // zone is UTC.
    store.saveRecord(makeRecord(utc(2024, 12, 31, 23, 59)));
    record.setComment(QString("edited"));
    store.updateRecord(record);

    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(folder.size() + 1));
    // QDirIterator promises no order, so the relative paths are sorted before they are compared.
    files.sort();
    EXPECT_EQ(files,
              (QStringList{".quorva.writelock.nosync", "records/2024/12.automerge",
                           "records/2025/03.automerge", "records/2025/03/photo.jpg", "tags.automerge"}));
}

TEST_F(RecordWritesTest, SecondSaveUpdatesTheSameEntry) {
    TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    store.saveRecord(record);
    record.setEndTime(utc(2025, 3, 7, 10));
    record.setComment(QString("done"));
    // The start is unchanged, so the month and the key stay the same and the entry is changed in
    // place. Setting the end also takes the record out of the running ones.
    store.saveRecord(record);

    EXPECT_EQ(keysIn(monthFile(2025, 3)).size(), 1u);
    AutomergeStorageService reader(folder, {}, QTimeZone::utc());
    EXPECT_EQ(reader.loadAllRecords(), QList<TimeRecord>{record});
    EXPECT_TRUE(reader.loadRunningRecords().isEmpty());
}

TEST_F(RecordWritesTest, EntryThatIsNoMapIsReplaced) {
    const TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    const SharedDocument document = AutomergeDocument::create();
    document->put(automerge::ROOT, key(record), automerge::ScalarValue::str("garbage"));
    AutomergeDocument::commitNow(*document);
    testing::writeFile(monthFile(2025, 3), AutomergeDocument::save(*document));

    EXPECT_TRUE(store.loadAllRecords().isEmpty());
    // No month is unreadable here, so an update of a record that no read returned may go ahead and
    // write it. With an unreadable month it would be refused, as
    // UpdateOfUnknownRecordIsRefusedWhileAMonthIsUnreadable shows.
    store.updateRecord(record);
    EXPECT_EQ(AutomergeStorageService(folder, {}, QTimeZone::utc()).loadAllRecords(),
              QList<TimeRecord>{record});
}

// Another program may have written the key in lower case; it is the same record, and must not
// survive as a second copy.
TEST_F(RecordWritesTest, LowerCaseKeyOfTheRecordIsReplacedAndDeleted) {
    TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    const SharedDocument document = AutomergeDocument::create();
    const automerge::ObjId lower = document->putObject(
        automerge::ROOT, UuidText::format(record.id()).toLower().toStdString(), automerge::ObjType::Map);
    // A start time alone is enough for the entry to load as a record, as the size check below
    // confirms.
    document->put(lower, "startTime", AutomergeProperty::timestamp(record.startTime()));
    AutomergeDocument::commitNow(*document);
    testing::writeFile(monthFile(2025, 3), AutomergeDocument::save(*document));
    ASSERT_EQ(store.loadAllRecords().size(), 1);

    record.setComment(QString("now upper case"));
    store.saveRecord(record);
    EXPECT_EQ(keysIn(monthFile(2025, 3)), std::vector<std::string>{key(record)});
    EXPECT_EQ(store.loadAllRecords(), QList<TimeRecord>{record});
    store.deleteRecord(record);
    // Deleting the last record empties the month document but leaves the file in place.
    EXPECT_TRUE(keysIn(monthFile(2025, 3)).empty());
}

TEST_F(RecordWritesTest, UpdateMovesRecordAndImagesToTheNewMonth) {
    TimeRecord record = makeRecord(utc(2025, 3, 7, 9), utc(2025, 3, 7, 10), {"a.jpg", "b.jpg"});
    store.saveRecord(record);
    store.saveImage("AAA", record, "a.jpg");
    store.saveImage("march b", record, "b.jpg");
    // February already holds a file of the same name: it is kept, the March copy goes.
    testing::writeFile(imageFile(2025, 2, "b.jpg"), "february b");

    // Going from 7 March to 20 February changes the month, which is what triggers the move; the
    // end is set as well so that it stays after the start.
    record.setStartTime(utc(2025, 2, 20, 9));
    record.setEndTime(utc(2025, 2, 20, 10));
    store.updateRecord(record);

    EXPECT_TRUE(keysIn(monthFile(2025, 3)).empty());
    EXPECT_EQ(keysIn(monthFile(2025, 2)), std::vector<std::string>{key(record)});
    EXPECT_EQ(testing::readFile(imageFile(2025, 2, "a.jpg")), "AAA");
    EXPECT_EQ(testing::readFile(imageFile(2025, 2, "b.jpg")), "february b");
    EXPECT_FALSE(QFileInfo::exists(imageFile(2025, 3, "a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(imageFile(2025, 3, "b.jpg")));
    // The image is looked up by the record's present start, so this reads the February folder.
    EXPECT_EQ(store.loadImage("a.jpg", record), "AAA");

    AutomergeStorageService reader(folder, {}, QTimeZone::utc());
    EXPECT_EQ(reader.loadAllRecords(), QList<TimeRecord>{record});
}

// A save trusts the index in memory: it removes the old copy only when it knows of it.
TEST_F(RecordWritesTest, SaveRemovesOldCopyOnlyWhenIndexed) {
    TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    testing::writeMonthDocument(monthFile(2025, 3), {record});
    record.setStartTime(utc(2025, 2, 7, 9));

    // This service has read nothing, so it does not know of the March copy; its save writes
    // February and leaves the id in both months.
    AutomergeStorageService unaware(folder, {}, QTimeZone::utc());
    unaware.saveRecord(record);
    EXPECT_EQ(keysIn(monthFile(2025, 3)).size(), 1u);

    AutomergeStorageService aware(folder, {}, QTimeZone::utc());
    // The full read is what fills the index: it finds the id in March and in February, so the next
    // save can remove the March copy.
    aware.loadAllRecords();
    aware.saveRecord(record);
    EXPECT_TRUE(keysIn(monthFile(2025, 3)).empty());
    EXPECT_EQ(aware.loadAllRecords(), QList<TimeRecord>{record});
}

// The move succeeds; the copy that could not be removed stays until its month reads again.
TEST_F(RecordWritesTest, MoveKeepsTheOldCopyWhenItsMonthCannotBeRead) {
    TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    store.saveRecord(record);
    const QByteArray marchBytes = testing::readFile(monthFile(2025, 3));
    testing::writeFile(monthFile(2025, 3), "broken");

    record.setStartTime(utc(2025, 2, 7, 9));
    // The store knows the March copy from its own save above, tries to remove it and cannot. The
    // new copy in February counts as success, and the broken bytes must stay as they are rather
    // than be replaced by a fresh document.
    store.saveRecord(record);
    EXPECT_EQ(testing::readFile(monthFile(2025, 3)), "broken");
    ASSERT_EQ(store.unreadableFiles().size(), 1);
    EXPECT_EQ(store.unreadableFiles()[0].month, QString("2025-03"));
    EXPECT_EQ(keysIn(monthFile(2025, 2)), std::vector<std::string>{key(record)});

    // Once March reads again, both copies come back from a full read.
    testing::writeFile(monthFile(2025, 3), marchBytes);
    EXPECT_EQ(AutomergeStorageService(folder, {}, QTimeZone::utc()).loadAllRecords().size(), 2);
}

// A record found in no month may be in one that cannot be read: neither an update nor the end of a
// timer writes a second copy of it elsewhere.
TEST_F(RecordWritesTest, UpdateOfUnknownRecordIsRefusedWhileAMonthIsUnreadable) {
    // Two months are broken to show that the error names both, in order, and not just the first
    // one met.
    testing::writeFile(monthFile(2024, 11), "broken");
    testing::writeFile(monthFile(2024, 12), "broken too");
    const TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    const std::vector<std::pair<const char*, std::function<void()>>> writes{
        {"updateRecord", [&] { store.updateRecord(record); }},
        {"endRunningRecord", [&] { store.endRunningRecord(record, utc(2025, 3, 7, 10)); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            // ADD_FAILURE records the failure without leaving the test, so the second write is
            // still tried.
            ADD_FAILURE() << "the write went through";
        } catch (const AutomergeStorageError& error) {
            EXPECT_EQ(error.kind(), AutomergeStorageError::Kind::recordMayBeInUnreadableMonth);
            EXPECT_EQ(error.months(), (QStringList{"2024-11", "2024-12"}));
        }
        // March is where the record would be filed, so a file there would mean the refused write
        // had left something behind.
        EXPECT_FALSE(QFileInfo::exists(monthFile(2025, 3)));
    }
}

// A copy left in another month by a failed move must not bring the record back after a delete.
TEST_F(RecordWritesTest, DeleteRemovesEveryCopyTheIndexKnows) {
    const TimeRecord running = makeRecord(utc(2025, 3, 7, 9), std::nullopt, {"a.jpg"});
    // Same id and image name as the running record, but a start in February: the state a move
    // leaves when the old copy could not be removed.
    TimeRecord stale = running;
    stale.setStartTime(utc(2025, 2, 27, 9));
    testing::writeMonthDocument(monthFile(2025, 3), {running});
    testing::writeMonthDocument(monthFile(2025, 2), {stale});
    testing::writeFile(imageFile(2025, 3, "a.jpg"), "x");
    testing::writeFile(imageFile(2025, 2, "a.jpg"), "y");
    // Neither copy has an end, so both are returned. The read matters for the delete too, as it is
    // how the store learns that February holds the id.
    ASSERT_EQ(store.loadRunningRecords().size(), 2);

    store.deleteRecord(running);
    EXPECT_TRUE(store.loadAllRecords().isEmpty());
    // A new service reads from disk, so an entry dropped from the store's memory alone would still
    // show up here.
    AutomergeStorageService reader(folder, {}, QTimeZone::utc());
    EXPECT_TRUE(reader.loadRunningRecords().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(imageFile(2025, 3, "a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(imageFile(2025, 2, "a.jpg")));
}

// Deleting from a month that does not hold the record has nothing to write: no empty month file
// appears, and an existing one keeps its bytes.
TEST_F(RecordWritesTest, DeleteOfUnknownRecordWritesNothing) {
    store.deleteRecord(makeRecord(utc(2025, 4, 2, 12)));
    EXPECT_FALSE(QFileInfo::exists(monthFile(2025, 4)));

    const TimeRecord other = makeRecord(utc(2025, 5, 2, 12));
    store.saveRecord(other);
    const QByteArray before = testing::readFile(monthFile(2025, 5));
    // A new id in a month that does exist: the document has nothing to remove, and equal bytes
    // show that no change was added to it.
    store.deleteRecord(makeRecord(utc(2025, 5, 3, 12)));
    EXPECT_EQ(testing::readFile(monthFile(2025, 5)), before);
}

// Every month is checked before the first write: a refusal because of one month leaves the record in
// the others, rather than deleting it there and then reporting failure.
TEST_F(RecordWritesTest, RefusedDeleteChangesNoMonth) {
    const TimeRecord record = makeRecord(utc(2025, 3, 7, 9), utc(2025, 3, 7, 10), {"a.jpg"});
    // The record passed to the delete starts in March, which is broken, while a readable copy sits
    // in February. Working month by month could remove the February copy and its image before
    // March refused.
    TimeRecord filedInFebruary = record;
    filedInFebruary.setStartTime(utc(2025, 2, 27, 9));
    testing::writeMonthDocument(monthFile(2025, 2), {filedInFebruary});
    testing::writeFile(imageFile(2025, 2, "a.jpg"), "y");
    testing::writeFile(monthFile(2025, 3), "broken");
    const QByteArray february = testing::readFile(monthFile(2025, 2));

    try {
        store.deleteRecord(record);
        FAIL() << "delete went through";
    } catch (const AutomergeStorageError& error) {
        EXPECT_EQ(error.kind(), AutomergeStorageError::Kind::recordInUnreadableMonth);
        EXPECT_EQ(error.month(), "2025-03");
    }
    EXPECT_EQ(testing::readFile(monthFile(2025, 2)), february);
    EXPECT_TRUE(QFileInfo::exists(imageFile(2025, 2, "a.jpg")));
    EXPECT_EQ(testing::readFile(monthFile(2025, 3)), "broken");
    // The refusal must not leave a recovery copy either, since one would be read as a month in its
    // own right.
    EXPECT_FALSE(QFileInfo::exists(store.layout().recoveryDocumentPath(2025, 3)));
}

TEST_F(RecordWritesTest, DeleteIsRefusedWhileTheRecordMayBeInAnUnreadableMonth) {
    const TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    // Here no other month exists: the record's own start points at the broken month, and that
    // alone is enough to refuse.
    testing::writeFile(monthFile(2025, 3), "broken");
    try {
        store.deleteRecord(record);
        FAIL() << "delete went through";
    } catch (const AutomergeStorageError& error) {
        EXPECT_EQ(error.kind(), AutomergeStorageError::Kind::recordInUnreadableMonth);
        EXPECT_EQ(error.month(), "2025-03");
    }
    EXPECT_EQ(testing::readFile(monthFile(2025, 3)), "broken");
}

TEST_F(RecordWritesTest, FailedSaveLeavesFileAndReadsAsTheyWere) {
    TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    store.saveRecord(record);
    const QByteArray before = testing::readFile(monthFile(2025, 3));
    QString comment;
    // 100 ids of 38 characters make 3800 characters, and being random they compress poorly, so the
    // new document cannot fit into the 16 extra bytes allowed below.
    for (int i = 0; i < 100; ++i)
        comment += QUuid::createUuid().toString();
    record.setComment(comment);
    {
        // The limit lives in its own block so that it ends before the checks that follow.
        const testing::FileSizeLimit limit(before.size() + 16);
        EXPECT_THROW(store.saveRecord(record), std::system_error);
    }
    EXPECT_EQ(testing::readFile(monthFile(2025, 3)), before);
    // The store's memory must not keep the comment either, or it would show an edit that never
    // reached the disk.
    EXPECT_FALSE(store.loadAllRecords().front().comment());
}

TEST_F(RecordWritesTest, ImageOperations) {
    // 31 January 23:30 in the store's zone is a January record, whatever UTC says.
    AutomergeStorageService auckland(folder, {}, QTimeZone("Pacific/Auckland"));
    // Auckland is at UTC+13 in January, so 10:30 UTC is 23:30 there on the same day.
    const TimeRecord record = makeRecord(utc(2025, 1, 31, 10, 30));
    EXPECT_EQ(auckland.imageURL("x.jpg", record), QUrl::fromLocalFile(folder + "/records/2025/01/x.jpg"));
    // Asking for an image's URL only works out a path; it must not create the folder.
    EXPECT_FALSE(QFileInfo::exists(folder));

    try {
        auckland.loadImage("x.jpg", record);
        FAIL() << "missing image loaded";
    } catch (const FileStorageError& error) {
        EXPECT_STREQ(error.what(), "Image not found: x.jpg");
    }
    auckland.saveImage("one", record, "x.jpg");
    // A second save under the same name replaces the bytes without an error.
    auckland.saveImage("two", record, "x.jpg");
    EXPECT_EQ(auckland.loadImage("x.jpg", record), "two");
    auckland.deleteImage("x.jpg", record);
    // Deleting an image that is already gone is accepted, whereas loading one throws.
    EXPECT_NO_THROW(auckland.deleteImage("x.jpg", record));
    EXPECT_FALSE(QFileInfo::exists(folder + "/records/2025/01/x.jpg"));
}

// Image names come from documents other machines wrote; none may reach outside its month folder.
TEST_F(RecordWritesTest, ImageNamesThatAreNoPlainFileNameAreRefused) {
    // Seen from records/2025/03, "../../../tags.automerge" is the tags file itself. The others
    // cover directory names, the empty name, both kinds of separator, and an embedded null
    // character, at which a C file function would cut the name short.
    const QStringList hostile{
        "../../tags.automerge", "../../../tags.automerge", "..", ".", "", "a/b.jpg", "a\\b.jpg",
        QString("a") + QChar(0)};
    store.saveTags({testing::makeTag("Work")});
    // The record carries the names as its own images, so the update and the delete at the end have
    // to cope with them as well as the direct calls.
    TimeRecord record = makeRecord(utc(2025, 3, 7, 9), utc(2025, 3, 7, 10), hostile);
    store.saveRecord(record);
    const QByteArray tagsBytes = testing::readFile(folder + "/tags.automerge");

    for (const QString& name : hostile) {
        // Each operation refuses in its own way: the URL is empty, load and save throw, and delete
        // does nothing without complaint.
        EXPECT_TRUE(store.imageURL(name, record).isEmpty()) << name.toStdString();
        EXPECT_THROW(store.loadImage(name, record), FileStorageError) << name.toStdString();
        try {
            store.saveImage("evil", record, name);
            FAIL() << "saved image " << name.toStdString();
        } catch (const FileStorageError& error) {
            EXPECT_EQ(error.kind(), FileStorageError::Kind::imageWriteFailed);
        }
        EXPECT_NO_THROW(store.deleteImage(name, record));
    }
    // Moving to February and then deleting both go through the record's image names; the unchanged
    // tags file proves that neither followed them out of the month folder.
    record.setStartTime(utc(2025, 2, 7, 9));
    store.updateRecord(record);
    store.deleteRecord(record);

    EXPECT_EQ(testing::readFile(folder + "/tags.automerge"), tagsBytes);
    EXPECT_EQ(store.loadTags().size(), 1);
    EXPECT_TRUE(QFileInfo(monthFile(2025, 3)).isFile());
}

// The folder on a disk that was unmounted, or moved away: a write must not make a new, empty
// folder in its place, which would hide the data once the disk is back.
TEST_F(RecordWritesTest, AFolderThatWasThereAndIsGoneIsNeverMadeAgain) {
    const TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    store.saveRecord(record);
    // Two services that came to know the folder differently: the store by writing to it, this one
    // only by reading. Both must refuse once it is gone.
    AutomergeStorageService reader{folder, {}, QTimeZone::utc()};
    ASSERT_EQ(reader.loadRunningRecords().size(), 1);
    const QString away = parent.filePath("away");
    ASSERT_TRUE(QDir().rename(folder, away));

    // Every kind of write is tried, even one that returns the tags unchanged, because each could
    // otherwise create the folder on its way to the lock or the file.
    const std::vector<std::pair<const char*, std::function<void(AutomergeStorageService&)>>> writes{
        {"saveRecord", [](AutomergeStorageService& s) { s.saveRecord(makeRecord(utc(2025, 3, 8, 9))); }},
        {"updateRecord", [&](AutomergeStorageService& s) { s.updateRecord(record); }},
        {"endRunningRecord",
         [&](AutomergeStorageService& s) { s.endRunningRecord(record, utc(2025, 3, 7, 10)); }},
        {"deleteRecord", [&](AutomergeStorageService& s) { s.deleteRecord(record); }},
        {"mutateTags",
         [](AutomergeStorageService& s) { s.mutateTags([](const QList<Tag>& tags) { return tags; }); }},
        {"saveImage", [&](AutomergeStorageService& s) { s.saveImage("bytes", record, "a.png"); }},
    };
    for (AutomergeStorageService* writer : {&store, &reader}) {
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            try {
                write(*writer);
                ADD_FAILURE() << "written into a folder that is gone";
            } catch (const AutomergeStorageError& error) {
                EXPECT_EQ(error.kind(), AutomergeStorageError::Kind::dataFolderMissing);
                EXPECT_EQ(
                    QString::fromUtf8(error.what()),
                    "The data folder " + folder +
                        " cannot be found, so nothing was saved. If it was moved or renamed, choose its "
                        "new place in Settings.");
            }
            // Checked after each write, so that a folder made by one of them is reported under the
            // name of that write.
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
    }

    // Back again, writes go on where they left off.
    ASSERT_TRUE(QDir().rename(away, folder));
    // The reader last read the record as running before the folder moved, so the empty result
    // below also shows that it notices the store's change on disk.
    store.endRunningRecord(record, utc(2025, 3, 7, 10));
    EXPECT_TRUE(reader.loadRunningRecords().isEmpty());
}

// The same for a folder that goes while a write is under way on a slow disk: the write looked for the
// folder before it went, and fails rather than make it again, empty, for the year folder or the lock.
TEST_F(RecordWritesTest, AFolderThatGoesDuringAWriteIsNotMadeAgain) {
    // In the first case the year folder is already there; in the second the write has to make
    // 2026, a step that could bring back the missing parents along with it.
    for (const bool sameYear : {true, false}) {
        SCOPED_TRACE(sameYear ? "a month of a year on disk" : "a month of a new year");
        store.saveRecord(makeRecord(utc(2025, 3, 7, 9)));
        AutomergeStorageService writer{folder, {}, QTimeZone::utc()};
        // With file work slowed by 300 ms, the rename 100 ms after the start is meant to land
        // while the write is under way.
        StorageFiles::setTestDelay(300);
        // An exception leaving a thread's function would end the whole process, so it is caught
        // here. The test judges the folder and not the error.
        std::thread write([&] {
            try {
                writer.saveRecord(makeRecord(sameYear ? utc(2025, 3, 8, 9) : utc(2026, 1, 8, 9)));
            } catch (const std::exception&) {
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const QString away = parent.filePath("away");
        // The result is kept and asserted only after the join and the reset of the delay: an
        // ASSERT that returned earlier would destroy a joinable thread, which terminates the
        // program, and leave later tests slowed.
        const bool moved = QDir().rename(folder, away);
        write.join();
        StorageFiles::setTestDelay(0);
        ASSERT_TRUE(moved);
        EXPECT_FALSE(QFileInfo::exists(folder));
        // Moving the folder back is part of the check: the next round saves into it again.
        ASSERT_TRUE(QDir().rename(away, folder)) << "the folder moves back";
    }
}

// Two peers stopping the same timer: the first end written stays, and only that stop counts.
TEST_F(RecordWritesTest, EndingARunningRecordKeepsTheEndAnotherWriterStored) {
    const TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    store.saveRecord(record);
    AutomergeStorageService peer{folder, {}, QTimeZone::utc()};
    // The peer reads the timer as running before the store stops it, so its own stop starts from
    // outdated knowledge and must look at the stored end.
    ASSERT_EQ(peer.loadRunningRecords().size(), 1);

    const std::optional<TimeRecord> first = store.endRunningRecord(record, utc(2025, 3, 7, 10));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->endTime(), std::optional<QDateTime>(utc(2025, 3, 7, 10)));
    // An empty result tells the caller that its stop did not count, and 10:00 stays although the
    // peer asked for 11:00.
    EXPECT_EQ(peer.endRunningRecord(record, utc(2025, 3, 7, 11)), std::nullopt);
    EXPECT_EQ(peer.loadAllRecords().at(0).endTime(), std::optional<QDateTime>(utc(2025, 3, 7, 10)));
    // A timer that is gone is not brought back by a stop.
    const TimeRecord deleted = makeRecord(utc(2025, 3, 7, 12));
    // This record was never saved; the stop returns nothing and the count below stays at one.
    EXPECT_EQ(peer.endRunningRecord(deleted, utc(2025, 3, 7, 13)), std::nullopt);
    EXPECT_EQ(store.loadAllRecords().size(), 1);
}

TEST_F(RecordWritesTest, OfManyWritersEndingOneTimerAtOnceOnlyOneEndsIt) {
    const TimeRecord record = makeRecord(utc(2025, 3, 7, 9));
    store.saveRecord(record);
    // Counts the changes in the document's history on disk, which reveals a second write even if
    // the visible end looks right.
    const auto changesInMonth = [&] {
        return AutomergeDocument::load(testing::readFile(monthFile(2025, 3)))->changes().size();
    };
    const size_t before = changesInMonth();
    constexpr int writers = 12;
    std::atomic<int> ended = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        // Each thread has its own service, so they share nothing in memory and must settle the
        // matter through the folder. Their ends differ by i seconds, from 10:00:00 to 10:00:11,
        // and the counter is atomic because several threads might raise it at once.
        threads.emplace_back([&, i] {
            AutomergeStorageService writer{folder, {}, QTimeZone::utc()};
            if (writer.endRunningRecord(record, utc(2025, 3, 7, 10).addSecs(i)))
                ++ended;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(ended.load(), 1);
    // One end, written once: the month's history gained a single change.
    AutomergeStorageService reader{folder, {}, QTimeZone::utc()};
    // Asserted before at(0), which needs a first element; it also shows that the race made no
    // second copy.
    ASSERT_EQ(reader.loadAllRecords().size(), 1);
    EXPECT_TRUE(reader.loadAllRecords().at(0).endTime());
    EXPECT_EQ(changesInMonth(), before + 1);
}

} // namespace
} // namespace quorva
