#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/utilities/UuidText.h"

namespace quorva {
namespace {

QStringList automergeFilesIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {"*.automerge"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// Loads each file in the reference implementation; returns the root key count of each.
QJsonObject loadInReference(const QStringList& files) {
    QProcess node;
    node.start("node", QStringList{QUORVA_REFERENCE_LOAD_SCRIPT, QUORVA_NODE_DIR} + files);
    EXPECT_TRUE(node.waitForFinished(60000)) << "node did not finish";
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(node.readAllStandardOutput()).object();
}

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
    EXPECT_EQ(records.size(), written.size());
    EXPECT_EQ(found, written);

    QSet<QString> names;
    for (const Tag& tag : reader.loadTags())
        names.insert(tag.name());
    QSet<QString> expected;
    for (int writer = 0; writer < writers; ++writer) {
        for (int timer = 0; timer < timers; ++timer)
            expected.insert(
                QString("w%1-%2%3").arg(writer).arg(timer).arg(timer + 1 < timers ? "-done" : ""));
    }
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(reader.unreadableFiles().isEmpty());

    const QStringList files = automergeFilesIn(folder.path());
    ASSERT_FALSE(files.isEmpty());
    const QJsonObject keys = loadInReference(files);
    int recordKeys = 0;
    for (const QString& file : files) {
        ASSERT_TRUE(keys.contains(file)) << file.toStdString();
        if (file.endsWith("tags.automerge"))
            EXPECT_EQ(keys[file].toInt(), writers * timers);
        else
            recordKeys += keys[file].toInt();
    }
    EXPECT_EQ(recordKeys, writers * timers);
}

} // namespace
} // namespace quorva
