#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/storage/StorageFiles.h"
#include "support/Dates.h"
#include "support/Files.h"
#include "support/Records.h"

namespace quorva::testing {

using test::utc;

using test::idsOf;
using test::makeRecord;

// Ids in one fixed order, for reads whose order is not theirs to keep.
inline QList<QUuid> sortedIds(QList<QUuid> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline Tag makeTag(const QString& name, QUuid id = QUuid::createUuid(),
                   QDateTime createdAt = utc(2024, 5, 1, 8)) {
    return Tag(id, name, QStringLiteral("#123456"), createdAt, false);
}

// A clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<QDateTime> current = std::make_shared<QDateTime>(utc(2025, 3, 10, 12));
    std::function<QDateTime()> function() const {
        auto shared = current;
        return [shared] { return *shared; };
    }
    void advance(qint64 seconds) { *current = current->addSecs(seconds); }
};

using test::readFile;
using test::writeFile;

// A month document written the way another writer (or an older copy) would have left it.
inline void writeMonthDocument(const QString& path, const QList<TimeRecord>& records) {
    const SharedDocument document = AutomergeDocument::create();
    for (const TimeRecord& record : records)
        AutomergeTimeRecord::create(document, automerge::ROOT, record);
    AutomergeDocument::commitNow(*document);
    writeFile(path, AutomergeDocument::save(*document));
}

// Makes every file write beyond `bytes` fail with EFBIG while it lives: the way to make a save fail
// for a process that may write anywhere.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        struct rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_previous); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_previous;
};

// Every automerge file in the folder, sorted.
inline QStringList automergeFilesIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {"*.automerge"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// Loads each file in the reference implementation (Node); the root key count of each, or an empty
// object with `error` set when the reference rejects a file.
inline QJsonObject loadInReference(const QStringList& files, QString* error) {
    QProcess node;
    node.start(QStringLiteral(QUORVA_NODE_EXECUTABLE),
               QStringList{QUORVA_REFERENCE_LOAD_SCRIPT, QUORVA_NODE_DIR} + files);
    if (!node.waitForFinished(60000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0) {
        *error = "node: " + QString::fromUtf8(node.readAllStandardError()) + node.errorString();
        return {};
    }
    return QJsonDocument::fromJson(node.readAllStandardOutput()).object();
}

// Runs the writer helper once: `timers` timers started and stopped in the folder by another process.
inline bool runWriterProcess(const QString& folder, int writer, int timers, QByteArray* output = nullptr) {
    QProcess process;
    process.start(QUORVA_STORAGE_WRITER, {folder, QString::number(writer), QString::number(timers)});
    const bool finished = process.waitForFinished(60000) && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return finished;
}

// Rewrites the file in place (same inode, same size) and gives it back its modification time, so
// that its stamp is what it was.
inline void rewriteKeepingStamp(const QString& path, const QByteArray& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A data folder, and a cache home of the test's own (XDG_CACHE_HOME) for the caches kept outside
// it; the test process's own cache home comes back after the test.
class CacheHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cacheHome.isValid());
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CACHE_HOME", cacheHome.path().toUtf8());
    }
    void TearDown() override {
        if (previousCacheHome.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", previousCacheHome);
    }

    const QByteArray previousCacheHome = qgetenv("XDG_CACHE_HOME");
    QTemporaryDir cacheHome;
    QTemporaryDir folder;
};

} // namespace quorva::testing
