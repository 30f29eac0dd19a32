/*
 * Puts broken or foreign bytes straight into a temporary data folder and checks how the storage
 * service reads and writes around them. The damaged bytes are mostly cut, altered or repeated from
 * a real saved document and written to the paths the store's own layout gives. One test expects
 * each damaged month to be reported while new records stay readable; the other expects a
 * well-formed document with unknown content to read as empty and unreported. Every service here
 * runs in UTC, so a record's month follows directly from its timestamp.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"

namespace quorva {
namespace {

using testing::makeRecord;
using testing::utc;

QByteArray validMonthBytes() {
    const SharedDocument document = AutomergeDocument::create();
    for (int day = 1; day <= 20; ++day)
        AutomergeTimeRecord::create(document, automerge::ROOT, makeRecord(utc(2024, 1, day, 12)));
    AutomergeDocument::commitNow(*document);
    return AutomergeDocument::save(*document);
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The upper bound
// is exclusive: values run from 0 to 255.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Whatever lands in a month file's place, a read reports it and goes on with the other months, and no
// write replaces it.
TEST(DamagedFilesTest, EveryDamagedMonthIsReportedAndKept) {
    const QByteArray valid = validMonthBytes();
    QByteArray flipped = valid;
    // XOR with a non-zero mask always changes the byte, and the length stays the same.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    const struct {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"empty", QByteArray()},
        {"truncated", valid.left(valid.size() / 2)},
        {"one byte short", valid.chopped(1)},
        {"flipped byte", flipped},
        {"random", randomBytes(4096)},
        {"json", R"({"id": "x", "startTime": "2024-01-01T00:00:00Z"})"},
        {"magic only", QByteArray::fromHex("856f4a83")},
        {"valid twice plus garbage", valid + valid + "tail"},
    };

    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const TimeRecord good = makeRecord(utc(2023, 12, 5, 12));
    store.saveRecord(good);
    int month = 1;
    // Row i lands in month i + 1 of 2030, so the eight rows fill January to August. More than
    // twelve rows would run out of valid months.
    for (const auto& file : damaged)
        testing::writeFile(store.layout().recordDocumentPath(2030, month++), file.bytes);

    AutomergeStorageService reader(folder.path(), {}, QTimeZone::utc());
    EXPECT_EQ(reader.loadAllRecords(), QList<TimeRecord>{good});
    const QList<UnreadableStorageFile> report = reader.unreadableFiles();
    // Stops the test on a wrong count, since the loop below uses the report's index to read the
    // table.
    ASSERT_EQ(report.size(), int(std::size(damaged)));
    for (int i = 0; i < report.size(); ++i) {
        EXPECT_EQ(report[i].kind, UnreadableStorageFile::Kind::month) << damaged[i].name;
        EXPECT_EQ(report[i].month, DataFolderLayout::monthKey(2030, i + 1)) << damaged[i].name;
        EXPECT_FALSE(report[i].isTransient) << damaged[i].name;
        EXPECT_TRUE(report[i].reason.startsWith("Deserialization failed: "))
            << damaged[i].name << ": " << report[i].reason.toStdString();
    }

    month = 1;
    // Each save targets a month whose main file is damaged. For month 3 the bytes of 03.automerge
    // must stay identical, and 03.recovery.automerge must appear beside it.
    for (const auto& file : damaged) {
        const TimeRecord record = makeRecord(utc(2030, month, 10, 12));
        reader.saveRecord(record);
        EXPECT_EQ(testing::readFile(store.layout().recordDocumentPath(2030, month)), file.bytes) << file.name;
        EXPECT_TRUE(QFileInfo::exists(store.layout().recoveryDocumentPath(2030, month))) << file.name;
        ++month;
    }
    // The good record plus one per damaged month, 1 + 8 = 9, which shows that recovery files are
    // read back.
    EXPECT_EQ(reader.loadAllRecords().size(), 1 + int(std::size(damaged)));
}

// A document of the right format whose content is not ours reads as no records, without failing.
TEST(DamagedFilesTest, ForeignDocumentYieldsNothing) {
    QTemporaryDir folder;
    AutomergeStorageService store(folder.path(), {}, QTimeZone::utc());
    const SharedDocument document = AutomergeDocument::create();
    const automerge::ObjId list = document->putObject(automerge::ROOT, "items", automerge::ObjType::List);
    document->insert(list, 0, automerge::ScalarValue::integer(1));
    // A key shaped like a UUID must not be enough to make a record: its value here is a text
    // object.
    const automerge::ObjId text =
        document->putObject(automerge::ROOT, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                            automerge::ObjType::Text);
    document->spliceText(text, 0, 0, "hello");
    document->put(automerge::ROOT, "count", automerge::ScalarValue::counter(3));
    AutomergeDocument::commitNow(*document);
    testing::writeFile(store.layout().recordDocumentPath(2024, 1), AutomergeDocument::save(*document));
    testing::writeFile(store.layout().tagsDocumentPath(), AutomergeDocument::save(*document));

    EXPECT_TRUE(store.loadAllRecords().isEmpty());
    EXPECT_TRUE(store.loadTags().isEmpty());
    EXPECT_TRUE(store.unreadableFiles().isEmpty());

    // Writing next to foreign content keeps it: the month stays loadable and the new record is in it.
    const TimeRecord record = makeRecord(utc(2024, 1, 3, 12));
    store.saveRecord(record);
    // A new service has to read the month from disk, so state held by the first store cannot hide
    // a failed write.
    EXPECT_EQ(AutomergeStorageService(folder.path(), {}, QTimeZone::utc()).loadAllRecords(),
              QList<TimeRecord>{record});
}

} // namespace
} // namespace quorva
