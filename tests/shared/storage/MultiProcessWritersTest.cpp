/*
 * Starts four copies of a separate writer program on one temporary folder, gathers the record ids
 * they print, and checks the folder against those ids twice: through a fresh
 * AutomergeStorageService and through the reference loader. The printed ids are the measure, so a
 * write that one process reported and another overwrote shows up as a difference.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/utilities/UuidText.h"

namespace quorva {
namespace {

// Several processes start and stop timers and change tags on one folder at the same time: nothing any
// of them wrote may be lost, and the reference implementation must still load every file.
TEST(MultiProcessWritersTest, ConcurrentWritersLoseNothing) {
    constexpr int writers = 4;
    constexpr int timers = 12;
    QTemporaryDir folder;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int writer = 0; writer < writers; ++writer) {
        auto process = std::make_unique<QProcess>();
        process->start(QUORVA_STORAGE_WRITER,
                       {folder.path(), QString::number(writer), QString::number(timers)});
        // Every process is started before the first wait, so that their writes overlap. The
        // pointer is there because a QProcess can be neither copied nor moved.
        processes.push_back(std::move(process));
    }
    QSet<QUuid> written;
    for (auto& process : processes) {
        ASSERT_TRUE(process->waitForFinished(60000));
        ASSERT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                written.insert(*UuidText::parse(QString::fromUtf8(line)));
        }
    }
    // 4 writers with 12 timers each give 48 ids; being a set, it would come out smaller if two
    // were equal.
    ASSERT_EQ(written.size(), writers * timers);

    AutomergeStorageService reader(folder.path());
    const QList<TimeRecord> records = reader.loadAllRecords();
    QSet<QUuid> found;
    for (const TimeRecord& record : records) {
        found.insert(record.id());
        EXPECT_TRUE(record.endTime().has_value())
            << "still running: " << record.id().toString().toStdString();
        EXPECT_TRUE(record.tagId().has_value());
    }
    // The count is compared as well as the set, since a record stored in two months would collapse
    // to one id in the set.
    EXPECT_EQ(records.size(), written.size());
    EXPECT_EQ(found, written);

    QSet<QString> names;
    for (const Tag& tag : reader.loadTags())
        names.insert(tag.name());
    QSet<QString> expected;
    for (int writer = 0; writer < writers; ++writer) {
        // Writer 0 should leave "w0-0-done" to "w0-10-done" and, for its last timer, plain
        // "w0-11".
        for (int timer = 0; timer < timers; ++timer)
            expected.insert(
                QString("w%1-%2%3").arg(writer).arg(timer).arg(timer + 1 < timers ? "-done" : ""));
    }
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(reader.unreadableFiles().isEmpty());

    const QStringList files = testing::automergeFilesIn(folder.path());
    ASSERT_FALSE(files.isEmpty());
    QString error;
    const QJsonObject keys = testing::loadInReference(files, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    int recordKeys = 0;
    for (const QString& file : files) {
        ASSERT_TRUE(keys.contains(file)) << file.toStdString();
        // The tags document has one key per tag; the keys of the other files are summed, as
        // records may spread over several months.
        if (file.endsWith("tags.automerge"))
            EXPECT_EQ(keys[file].toInt(), writers * timers);
        else
            recordKeys += keys[file].toInt();
    }
    EXPECT_EQ(recordKeys, writers * timers);
}

} // namespace
} // namespace quorva
