#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quorva {
namespace {

// What strace saw one process do: each rename into the data folder, and whether a sync of the
// folder it renamed into came after it.
struct RenameWatch {
    int renames = 0;
    QStringList unsynced; // folders renamed into and not synced since, in order
};

RenameWatch watchRenames(const QString& trace, const QString& dataFolder) {
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression call(QStringLiteral(R"(^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+))"));
    static const QRegularExpression quoted(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    RenameWatch watch;
    QHash<QString, QString> folders; // "pid:fd" -> the folder it opened
    QHash<QString, QString> unfinished;
    QHash<QString, QSet<QString>> pending; // pid -> folders awaiting a sync
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // A call interrupted by another thread's is printed in two halves.
        const QString pid = line.section(u' ', 0, 0);
        if (line.endsWith(QStringLiteral("<unfinished ...>"))) {
            unfinished.insert(pid, line.chopped(16).trimmed());
            continue;
        }
        if (const qsizetype resumed = line.indexOf(QStringLiteral(" resumed>")); resumed > 0)
            line = unfinished.take(pid) + line.mid(resumed + 9);
        const QRegularExpressionMatch match = call.match(line);
        if (!match.hasMatch() || match.captured(4).toLongLong() < 0)
            continue;
        const QString name = match.captured(2);
        const QString arguments = match.captured(3);
        const QString result = match.captured(4);
        QStringList paths;
        for (auto it = quoted.globalMatch(arguments); it.hasNext();)
            paths.append(it.next().captured(1));
        if (name == u"openat" && arguments.contains(QStringLiteral("O_DIRECTORY")) && !paths.isEmpty()) {
            folders.insert(pid + u':' + result, paths.first());
        } else if ((name == u"rename" || name == u"renameat" || name == u"renameat2") && paths.size() == 2 &&
                   paths[1].startsWith(dataFolder + u'/')) {
            ++watch.renames;
            pending[pid].insert(QFileInfo(paths[1]).path());
        } else if (name == u"fsync") {
            pending[pid].remove(folders.value(pid + u':' + arguments.trimmed()));
        } else if (name == u"close") {
            folders.remove(pid + u':' + arguments.trimmed());
        }
    }
    for (const QSet<QString>& folderSet : pending)
        watch.unsynced.append(folderSet.values());
    return watch;
}

// A power cut just after a save must neither bring the old file back nor lose the new one: the
// rename that puts a new file in place lives in its folder, so that folder is synced after it.
TEST(DurableRenames, EveryRenameIntoTheDataFolderIsFollowedByASyncOfItsFolder) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString trace = dir.filePath(QStringLiteral("trace"));
    QProcess writer;
    writer.start(strace, {"-f", "-qq", "-s", "4096", "-o", trace, "-e",
                          "trace=openat,close,rename,renameat,renameat2,fsync", QUORVA_STORAGE_WRITER, folder,
                          "0", "3"});
    ASSERT_TRUE(writer.waitForFinished(120000));
    const QString errors = QString::fromUtf8(writer.readAllStandardError());
    if (writer.exitCode() != 0 && errors.contains(QStringLiteral("ptrace")))
        GTEST_SKIP() << "tracing is not allowed here: " << errors.toStdString();
    ASSERT_EQ(writer.exitCode(), 0) << errors.toStdString();

    const RenameWatch watch = watchRenames(trace, folder);
    // Three timers started and stopped and three tag changes: the month and the tags file each time.
    EXPECT_GE(watch.renames, 9);
    EXPECT_TRUE(watch.unsynced.isEmpty())
        << "not synced after a rename: " << watch.unsynced.join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace quorva
