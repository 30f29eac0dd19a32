/*
 * Checks that a month's records, once read, are kept in a cache outside the data folder and are
 * served again only for the very file and bytes they came from. The encode and decode test works
 * on byte arrays alone; the later tests go through AutomergeStorageService and look at what it
 * leaves on disk. Stores there are opened anew over one folder, so what links one to the next is
 * the month documents and the cache entries. Tests of reuse therefore need an earlier full read,
 * which leaves the entries in place, before the read they examine.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/MonthRecordsCache.h"

namespace quorva {
namespace {

using testing::makeRecord;
using testing::rewriteKeepingStamp;
using testing::utc;

// Every field as it is, to the millisecond and the time spec, texts by their code units.
void expectSameRecords(const QList<TimeRecord>& actual, const QList<TimeRecord>& expected) {
    // The loop below indexes both lists by the size of the first, so a difference in size must end
    // the comparison here. A failed ASSERT returns from this helper only; the calling test runs
    // on.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        const TimeRecord& a = actual[i];
        const TimeRecord& e = expected[i];
        EXPECT_EQ(a.id(), e.id());
        EXPECT_EQ(a.startTime(), e.startTime());
        // QDateTime compares instants, so 12:00 UTC equals the same moment in local time. The time
        // spec has to be compared on its own to notice that a time came back in another one.
        EXPECT_EQ(a.startTime().timeSpec(), e.startTime().timeSpec());
        EXPECT_EQ(a.endTime(), e.endTime());
        // One end time present and the other absent is already reported by the comparison above.
        // The guard only keeps an empty optional from being dereferenced.
        if (a.endTime() && e.endTime()) {
            EXPECT_EQ(a.endTime()->timeSpec(), e.endTime()->timeSpec());
        }
        EXPECT_EQ(a.tagId(), e.tagId());
        // A missing comment and an empty one are different values. The texts below could not tell
        // a null QString from an empty one, so presence is compared first.
        EXPECT_EQ(a.comment().has_value(), e.comment().has_value());
        if (a.comment() && e.comment()) {
            EXPECT_EQ(a.comment()->toStdU16String(), e.comment()->toStdU16String());
        }
        EXPECT_EQ(a.images(), e.images());
        EXPECT_EQ(a.metadata(), e.metadata());
    }
}

// A time as the month documents give it back.
QDateTime stored(const QDateTime& time) {
    // The instant stays the same while the spec becomes UTC, whatever it was before. Without this
    // step the spec checks in expectSameRecords could fail on records that were stored correctly.
    return QDateTime::fromMSecsSinceEpoch(time.toMSecsSinceEpoch(), Qt::UTC);
}

// Three records of March 2025 in ascending order of start: one with every field filled, one with
// an empty comment, one still running. The identifiers are random on each call, so a test has to
// keep the list it got to compare against it later.
QList<TimeRecord> sampleRecords() {
    // Milliseconds of 123 and 1 show a loss of precision, and the comment has characters outside
    // Latin-1 and a line break. The second metadata value is a null QString, which Qt counts as
    // equal to an empty one.
    TimeRecord full(QUuid::createUuid(), stored(utc(2025, 3, 3, 9, 15, 7, 123)),
                    stored(utc(2025, 3, 3, 11, 0, 0, 1)), QUuid::createUuid(),
                    QStringLiteral("Café ☕ review\nsecond line"),
                    {QStringLiteral("a.png"), QStringLiteral("b.jpg")},
                    {{QStringLiteral("source"), QStringLiteral("import")}, {QStringLiteral("n"), QString()}});
    // QString() here makes a comment that is present but empty, unlike the std::nullopt passed for
    // the tag just before it.
    TimeRecord emptyComment(QUuid::createUuid(), stored(utc(2025, 3, 4, 12)), stored(utc(2025, 3, 4, 13)),
                            std::nullopt, QString(), {}, {});
    const TimeRecord running = makeRecord(stored(utc(2025, 3, 5, 12)));
    return {full, emptyComment, running};
}

// A month document holding one record with this comment, stored uncompressed so that two of them
// with comments of one length have one size.
QByteArray monthWithComment(const TimeRecord& record, const char* comment) {
    // Each call starts a new document, so two results share no history and differ by more than the
    // comment alone; what the caller relies on is their equal size.
    const SharedDocument document = AutomergeDocument::create();
    TimeRecord commented = record;
    commented.setComment(QString::fromLatin1(comment));
    AutomergeTimeRecord::create(document, automerge::ROOT, commented);
    AutomergeDocument::commitNow(*document);
    const std::vector<std::uint8_t> bytes = document->saveNoCompress();
    // This QByteArray constructor copies the bytes, so the result stays valid after the vector is
    // destroyed.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Supplies the March 2025 path and fresh stores over the base fixture's data folder. The cache
// location comes from the base fixture too, so entries land in its temporary cache home.
class MonthRecordsCacheTest : public testing::CacheHomeTest {
protected:
    QString monthPath() const { return folder.filePath(QStringLiteral("records/2025/03.automerge")); }
    // Each call gives a store with nothing in memory from an earlier one. The zone is fixed to UTC
    // so that the outcome does not hang on the zone of the machine.
    std::unique_ptr<AutomergeStorageService> store() const {
        return std::make_unique<AutomergeStorageService>(folder.path(), AutomergeStorageService::Clock{},
                                                         QTimeZone::utc());
    }
};

TEST_F(MonthRecordsCacheTest, EntriesLieBesideTheMonthSummariesOutsideTheDataFolder) {
    const std::optional<QString> cacheFolder = MonthRecordsCache::defaultFolder();
    ASSERT_TRUE(cacheFolder);
    EXPECT_EQ(*cacheFolder, cacheHome.path() + QStringLiteral("/quorva/month-records"));
    EXPECT_FALSE(cacheFolder->startsWith(folder.path()));
}

TEST_F(MonthRecordsCacheTest, AnEntryGivesBackEveryFieldOfItsRecordsAndServesOnlyItsOwnFileStampAndBytes) {
    const QString path = monthPath();
    // The stamp is made up and belongs to no file on disk. Stamp and digest are plain arguments
    // here, which lets the cases below vary them one at a time.
    const FileStamp stamp{1'700'000'000'123'456'789, 4096, 77, 0};
    const QByteArray digest = MonthRecordsCache::digestOf("the month's bytes");
    const QList<TimeRecord> records = sampleRecords();
    const QByteArray bytes = MonthRecordsCache::encode(path, stamp, digest, records);
    const std::optional<QList<TimeRecord>> decoded = MonthRecordsCache::decode(bytes, path, stamp, digest);
    ASSERT_TRUE(decoded);
    expectSameRecords(*decoded, records);
    // A month without records must decode to a present, empty list. std::nullopt means that the
    // entry cannot be used, so the two results must not be mixed up.
    const std::optional<QList<TimeRecord>> none =
        MonthRecordsCache::decode(MonthRecordsCache::encode(path, stamp, digest, {}), path, stamp, digest);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());

    // Each altered stamp differs from the original in a single field, by one: the time ending in
    // 789 becomes 790, inode 77 becomes 78, and size 4096 becomes 4097. A field left out of the
    // comparison would let its own case through.
    FileStamp touched = stamp;
    touched.mtimeNanoseconds += 1;
    FileStamp replaced = stamp;
    replaced.inode += 1;
    FileStamp grown = stamp;
    grown.size += 1;
    QByteArray flipped = bytes;
    flipped[bytes.size() - 10] = char(flipped[bytes.size() - 10] ^ 1);
    // A bit of a record's identifier: the records still read, only the checksum tells.
    QByteArray otherId = bytes;
    const qsizetype id = bytes.indexOf(records[0].id().toRfc4122());
    // indexOf gives -1 when the identifier's 16 raw bytes are not in the entry. Stopping here
    // keeps the next line from writing outside the array.
    ASSERT_GT(id, 0);
    otherId[id] = char(otherId[id] ^ 1);
    QByteArray longer = bytes;
    // The filler goes in before the last four bytes, so the entry still ends as it did and only
    // its middle has grown by 40 bytes.
    longer.insert(bytes.size() - 4, QByteArray(40, '\0'));
    // One call of decode and its label. Each row departs from the accepted call above in exactly
    // one argument, so a row that decodes points to the one check that failed to hold.
    struct Case {
        const char* label;
        QByteArray bytes;
        QString path;
        FileStamp stamp;
        QByteArray digest;
    };
    const QString otherPath = folder.filePath(QStringLiteral("records/2025/04.automerge"));
    for (const Case& c :
         {Case{"other_file", bytes, otherPath, stamp, digest}, Case{"modified", bytes, path, touched, digest},
          Case{"replaced", bytes, path, replaced, digest}, Case{"grown", bytes, path, grown, digest},
          Case{"other_bytes_same_stamp", bytes, path, stamp, MonthRecordsCache::digestOf("other bytes")},
          Case{"no_digest", bytes, path, stamp, QByteArray()},
          Case{"flipped_bit", flipped, path, stamp, digest},
          Case{"other_identifier", otherId, path, stamp, digest},
          Case{"truncated", bytes.left(bytes.size() - 1), path, stamp, digest},
          Case{"extra_bytes", longer, path, stamp, digest},
          Case{"empty", QByteArray(), path, stamp, digest}}) {
        EXPECT_EQ(MonthRecordsCache::decode(c.bytes, c.path, c.stamp, c.digest), std::nullopt) << c.label;
    }
}

// A later store reads the months from their entries without building a document, indexes them for
// its writes and sees nothing changed outside.
TEST_F(MonthRecordsCacheTest, ALaterStoreReadsKeptRecordsWithoutBuildingDocumentsAndStillWritesThem) {
    const QList<TimeRecord> records = sampleRecords();
    const TimeRecord april = makeRecord(stored(utc(2025, 4, 2, 12)), stored(utc(2025, 4, 2, 14)));
    {
        // The writer is destroyed at the end of this block, so the stores that follow depend on
        // what it left on disk.
        const auto writer = store();
        for (const TimeRecord& record : records)
            writer->saveRecord(record);
        writer->saveRecord(april);
    }
    // The entries have to be on disk by the end of this read, because the next store is expected
    // to build no document at all.
    const QList<TimeRecord> expected = store()->loadAllRecords();
    ASSERT_EQ(expected.size(), 4);
    // Records come newest start first across months: 2 April, then 5, 4 and 3 March. The sample
    // list is ascending, which is why its indexes run backwards.
    expectSameRecords(expected, {april, records[2], records[1], records[0]});

    const auto reader = store();
    expectSameRecords(reader->loadAllRecords(), expected);
    EXPECT_TRUE(reader->monthCache().cachedMonthKeys().isEmpty()) << "no month document was built";
    EXPECT_FALSE(reader->hasExternalChanges());
    // The range opens at the very moment records[1] starts and still includes it. records[0] ended
    // on 3 March and the April record starts after the range, so both stay out.
    expectSameRecords(reader->loadRecords(utc(2025, 3, 4, 12), utc(2025, 3, 5, 23)),
                      {records[2], records[1]});
    ASSERT_EQ(reader->loadRunningRecords().size(), 1);

    // Writes through the index the kept records filled.
    reader->deleteRecord(records[0]);
    // The start goes from 4 March to 20 April, so the record changes month files. The update must
    // also take it out of March, or the list below would hold its identifier twice.
    TimeRecord moved = records[1];
    moved.setStartTime(utc(2025, 4, 20, 12));
    moved.setEndTime(utc(2025, 4, 20, 15));
    reader->updateRecord(moved);
    // A new store reads the result, so the check covers what reached the disk and not what the
    // writing store remembers.
    EXPECT_EQ(testing::idsOf(store()->loadAllRecords()),
              (QList<QUuid>{moved.id(), april.id(), records[2].id()}));
}

// Another writer's change gives the month a new stamp: its records are built again from the file.
TEST_F(MonthRecordsCacheTest, AMonthChangedByAnotherWriterIsReadAgain) {
    const TimeRecord first = makeRecord(utc(2025, 3, 3, 12), utc(2025, 3, 3, 13));
    store()->saveRecord(first);
    // This reader stays open across the other store's write. The second load therefore has to
    // notice the change in a store that has already read the month once.
    const auto reader = store();
    ASSERT_EQ(reader->loadAllRecords().size(), 1);

    const TimeRecord second = makeRecord(utc(2025, 3, 9, 12), utc(2025, 3, 9, 13));
    store()->saveRecord(second);
    const QList<TimeRecord> read = reader->loadAllRecords();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id(), second.id());
    // A store opened afterwards must see both records as well, so an outdated entry left on disk
    // would show here.
    const QList<TimeRecord> fresh = store()->loadAllRecords();
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_EQ(fresh[0].id(), second.id());
}

// A sync service that rewrites a file in place and keeps its time leaves the stamp as it was: the
// bytes decide, and the file's own records are read.
TEST_F(MonthRecordsCacheTest, AFileWithTheSameStampButOtherBytesIsReadFromItsBytes) {
    const TimeRecord record = makeRecord(utc(2025, 3, 3, 12), utc(2025, 3, 3, 13));
    const QByteArray before = monthWithComment(record, "aaaa");
    const QByteArray after = monthWithComment(record, "bbbb");
    // Size is part of the stamp. With unequal sizes the stamp would give the change away and the
    // digest would never be put to the test.
    ASSERT_EQ(before.size(), after.size());
    testing::writeFile(monthPath(), before);
    const std::optional<FileStamp> stamp = StorageFiles::stamp(monthPath());
    const QList<TimeRecord> first = store()->loadAllRecords();
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(first[0].comment(), QStringLiteral("aaaa"));
    // Without an entry for the old bytes, the second read would succeed for the wrong reason, so
    // its presence is required before the file is rewritten.
    ASSERT_TRUE(MonthRecordsCache(MonthRecordsCache::defaultFolder())
                    .find(monthPath(), *stamp, MonthRecordsCache::digestOf(before)))
        << "the first read kept the month's records";

    rewriteKeepingStamp(monthPath(), after);
    ASSERT_EQ(StorageFiles::stamp(monthPath()), stamp);
    const QList<TimeRecord> second = store()->loadAllRecords();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].comment(), QStringLiteral("bbbb"));
    // Path and stamp are the same as in the earlier lookup. The digest alone says whether the
    // entry belongs to the old bytes or the new ones.
    EXPECT_TRUE(MonthRecordsCache(MonthRecordsCache::defaultFolder())
                    .find(monthPath(), *stamp, MonthRecordsCache::digestOf(after)))
        << "the entry now holds the records of the new bytes";
}

// A damaged, foreign or unreadable entry is passed over: the month is read from its file and its
// entry written anew.
TEST_F(MonthRecordsCacheTest, ADamagedEntryIsIgnoredAndReplaced) {
    const TimeRecord record = makeRecord(utc(2025, 3, 3, 12), utc(2025, 3, 3, 13));
    store()->saveRecord(record);
    const MonthRecordsCache cache(MonthRecordsCache::defaultFolder());
    const QString entry = cache.entryPath(monthPath()).value();
    // This read makes sure that the entry exists and can be taken as the good copy for the
    // comparisons below.
    ASSERT_EQ(store()->loadAllRecords().size(), 1);
    ASSERT_TRUE(QFileInfo::exists(entry));
    const QByteArray good = testing::readFile(entry);

    QByteArray flipped = good;
    const qsizetype id = good.indexOf(record.id().toRfc4122());
    ASSERT_GT(id, 0);
    // The changed bit lies inside the record's identifier. If the entry were believed, the record
    // would come back under another identifier and the check in the loop would fail.
    flipped[id] = char(flipped[id] ^ 0x20);
    struct Case {
        const char* label;
        QByteArray bytes;
    };
    for (const Case& c : {Case{"flipped_byte", flipped}, Case{"truncated", good.left(good.size() / 2)},
                          Case{"empty", QByteArray()}, Case{"foreign", QByteArray("not an entry at all")}}) {
        SCOPED_TRACE(c.label);
        // The whole entry is overwritten on each round, so no case depends on what the one before
        // it left.
        testing::writeFile(entry, c.bytes);
        const auto reader = store();
        const QList<TimeRecord> read = reader->loadAllRecords();
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].id(), record.id());
        // A built document is the sign that the entry was passed over; a usable entry would leave
        // this list empty, as in the test of a later store.
        EXPECT_FALSE(reader->monthCache().cachedMonthKeys().isEmpty()) << "the month was read from its file";
        // The month file does not change between rounds, so the new entry must equal the first one
        // byte for byte. This needs an encoding that gives the same bytes for the same input.
        EXPECT_EQ(testing::readFile(entry), good) << "the entry was written anew";
    }
}

} // namespace
} // namespace quorva
