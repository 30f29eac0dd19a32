#include "AppStateTestSupport.h"
#include "support/Files.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace quorva;
using namespace quorva::test;

namespace {

// Files in the data folder that would strand records: copies a sync service made that must be
// merged, files named like copies that are not taken for any, and a month's file that is a link to
// another's. The window hears of each from the folder's own change events.
class Stranded : public StateOnFolder {
protected:
    Tag work = Tag(QUuid::createUuid(), "Work", "#000000", utc(2025, 1, 1), false);
    TimeRecord february{QUuid::createUuid(),
                        utc(2025, 2, 10, 8),
                        utc(2025, 2, 10, 9),
                        work.id(),
                        QString("february"),
                        {},
                        {}};
    TimeRecord running{
        QUuid::createUuid(), utc(2025, 3, 7, 8), std::nullopt, work.id(), QString("coding"), {}, {}};
    int machines = 0;

    void SetUp() override {
        StateOnFolder::SetUp();
        HybridStorageService seed(folder, QTimeZone::utc());
        seed.saveTags({work});
        seed.saveRecord(february);
        seed.saveRecord(running);
        startWatching();
    }

    DataFolderLayout layout() const { return DataFolderLayout(folder); }
    QString march() const { return layout().recordDocumentPath(2025, 3); }
    QString februaryFile() const { return layout().recordDocumentPath(2025, 2); }
    QString inMarchsFolder(const QString& name) const { return layout().yearPath(2025) + "/" + name; }

    // Another machine's copy of the data folder as it is now: its month and tags files.
    QString otherMachine() {
        const QString other = root.filePath(QString("Machine%1").arg(++machines));
        const DataFolderLayout there(other);
        QDir().mkpath(there.yearPath(2025));
        QFile::copy(march(), there.recordDocumentPath(2025, 3));
        QFile::copy(layout().tagsDocumentPath(), there.tagsDocumentPath());
        return other;
    }

    bool isShown(const TimeRecord& record) const {
        return idsOf(state->runningTimers()).contains(record.id());
    }

    std::optional<UnreadableStorageFile> warningAbout(const QString& path) const {
        for (const UnreadableStorageFile& warning : state->storageWarnings()) {
            if (warning.url == QUrl::fromLocalFile(path))
                return warning;
        }
        return std::nullopt;
    }
};

} // namespace

// The names more sync services give their copies, as they appear beside the month and the tags.
TEST_F(Stranded, CopiesNamedByMoreSyncToolsAreMergedAsTheyAppear) {
    const QStringList marks{"_conflict-20250307-101010",
                            " (case clash from 2025-03-07 101010)",
                            " (copie en conflit de Jane 2025-03-07)",
                            " (Jane in Konflikt stehende Kopie 2025-03-07)",
                            " (copia en conflicto de Jane 2025-03-07)",
                            " [conflicted]",
                            " (Conflict 2025-03-07)",
                            "-Jane's MacBook Pro"};
    for (const QString& mark : marks) {
        SCOPED_TRACE(mark.toStdString());
        const QString other = otherMachine();
        const TimeRecord there = sideService(other).startTimer(std::nullopt, mark);
        const QString copy = inMarchsFolder("03" + mark + ".automerge");
        ASSERT_TRUE(QFile::copy(DataFolderLayout(other).recordDocumentPath(2025, 3), copy));
        EXPECT_TRUE(within([&] { return isShown(there); }));
        EXPECT_FALSE(QFile::exists(copy));
    }
    const QString other = otherMachine();
    const Tag made = sideService(other).createTag("Made elsewhere");
    const QString copy = folder + "/tags-Jane's MacBook Pro.automerge";
    ASSERT_TRUE(QFile::copy(DataFolderLayout(other).tagsDocumentPath(), copy));
    EXPECT_TRUE(within([&] { return state->tagsByID().contains(made.id()); }));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(state->storageWarnings().isEmpty());
}

// A file named like a copy of the month that no sync service makes is left as it is and told of;
// renamed as the warning says, it is merged and the warning goes.
TEST_F(Stranded, ACopyWhoseNameIsNotRecognisedIsToldOfUntilItIsMerged) {
    const QString other = otherMachine();
    const TimeRecord there = sideService(other).startTimer(std::nullopt, QString("on the laptop"));
    const QString lookAlike = inMarchsFolder("03 (Konfliktkopie).automerge");
    const QByteArray copied = readFile(DataFolderLayout(other).recordDocumentPath(2025, 3));
    ASSERT_TRUE(QFile::copy(DataFolderLayout(other).recordDocumentPath(2025, 3), lookAlike));

    EXPECT_TRUE(within([&] { return warningAbout(lookAlike).has_value(); }));
    const std::optional<UnreadableStorageFile> warning = warningAbout(lookAlike);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->kind, UnreadableStorageFile::Kind::unrecognisedCopy);
    EXPECT_EQ(warning->month, QString("2025-03"));
    EXPECT_TRUE(warning->reason.contains(QString::fromUtf8("rename it to \u201c03 (1).automerge\u201d")))
        << warning->reason.toStdString();
    EXPECT_FALSE(isShown(there));
    EXPECT_EQ(readFile(lookAlike), copied);
    // Nothing hidden: the records shown stay, and tags may still be removed.
    EXPECT_TRUE(isShown(running));
    EXPECT_FALSE(UnreadableStorageFile::hideRecords(state->storageWarnings()));

    ASSERT_TRUE(QFile::rename(lookAlike, inMarchsFolder("03 (1).automerge")));
    EXPECT_TRUE(within([&] { return isShown(there) && state->storageWarnings().isEmpty(); }));
    EXPECT_FALSE(QFile::exists(inMarchsFolder("03 (1).automerge")));

    // A copy of the tags likewise, and one gone before it was merged takes its warning with it.
    const QString tagsLookAlike = folder + "/Tags (Conflict 2025-03-07).automerge";
    ASSERT_TRUE(QFile::copy(layout().tagsDocumentPath(), tagsLookAlike));
    EXPECT_TRUE(within([&] { return warningAbout(tagsLookAlike).has_value(); }));
    EXPECT_EQ(warningAbout(tagsLookAlike)->month, std::nullopt);
    ASSERT_TRUE(QFile::remove(tagsLookAlike));
    EXPECT_TRUE(within([&] { return state->storageWarnings().isEmpty(); }));
}

// A copy a sync service made that cannot be read (empty, cut short, or no document at all) is left
// as it is and told of; one removed takes its warning with it, and one written in full at last is
// merged and its warning goes.
TEST_F(Stranded, ACopyThatCannotBeReadIsToldOfUntilItIsGoneOrMerged) {
    const QString other = otherMachine();
    const TimeRecord there = sideService(other).startTimer(std::nullopt, QString("on the laptop"));
    const QByteArray full = readFile(DataFolderLayout(other).recordDocumentPath(2025, 3));
    const QByteArray tagsBytes = readFile(layout().tagsDocumentPath());
    struct Case {
        const char* what;
        QString copy;
        QByteArray bytes;
        std::optional<QString> month;
    };
    const Case cases[]{
        {"empty", inMarchsFolder("03 (1).automerge"), QByteArray(), QString("2025-03")},
        {"truncated", inMarchsFolder("03 (conflicted copy 2025-03-07).automerge"), full.left(full.size() / 2),
         QString("2025-03")},
        {"garbage", inMarchsFolder("03.sync-conflict-20250307-101010-ABCDEFG.automerge"),
         QByteArray("not a document at all\n"), QString("2025-03")},
        {"truncated tags", folder + "/tags 2.automerge", tagsBytes.left(tagsBytes.size() / 2), std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        writeFile(item.copy, item.bytes);
        EXPECT_TRUE(within([&] { return warningAbout(item.copy).has_value(); }));
        const std::optional<UnreadableStorageFile> warning = warningAbout(item.copy);
        ASSERT_TRUE(warning);
        EXPECT_EQ(warning->kind, UnreadableStorageFile::Kind::unreadableCopy);
        EXPECT_EQ(warning->month, item.month);
        EXPECT_TRUE(warning->reason.startsWith("It could not be read (")) << warning->reason.toStdString();
        EXPECT_TRUE(warning->reason.endsWith("so what it holds was not merged; it was left as it is."))
            << warning->reason.toStdString();
        EXPECT_EQ(readFile(item.copy), item.bytes);
        // Nothing hidden: the records shown stay.
        EXPECT_TRUE(isShown(running));
        EXPECT_FALSE(UnreadableStorageFile::hideRecords(state->storageWarnings()));

        ASSERT_TRUE(QFile::remove(item.copy));
        EXPECT_TRUE(within([&] { return state->storageWarnings().isEmpty(); }));
    }

    const QString copy = inMarchsFolder("03 (1).automerge");
    writeFile(copy, full.left(full.size() / 2));
    EXPECT_TRUE(within([&] { return warningAbout(copy).has_value(); }));
    EXPECT_FALSE(isShown(there));
    // The rest arrives.
    writeFile(copy, full);
    EXPECT_TRUE(within([&] { return isShown(there) && state->storageWarnings().isEmpty(); }));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(isShown(running));
}

// March's file replaced by a link to February's: March's entries would be written into February's
// file. The link is neither read nor written through, and the month says why.
TEST_F(Stranded, AMonthThatIsALinkToAnotherMonthsFileIsRefused) {
    const QByteArray februaryBytes = readFile(februaryFile());
    // Put in place at once, as a sync tool or a restore does.
    const QString link = march() + ".incoming";
    ASSERT_EQ(::symlink("02.automerge", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(std::rename(QFile::encodeName(link).constData(), QFile::encodeName(march()).constData()), 0);

    EXPECT_TRUE(within([&] { return warningAbout(march()).has_value(); }));
    const std::optional<UnreadableStorageFile> warning = warningAbout(march());
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->kind, UnreadableStorageFile::Kind::month);
    EXPECT_EQ(warning->month, QString("2025-03"));
    EXPECT_FALSE(warning->isTransient);
    EXPECT_TRUE(
        warning->reason.startsWith("The file is a link to records/2025/02.automerge, another of the data "
                                   "folder's files."))
        << warning->reason.toStdString();
    // February's entry is not taken for March's.
    EXPECT_FALSE(idsOf(state->todayRecords()).contains(february.id()));

    run(state->startTimer(std::nullopt, QString("after the link")));
    ASSERT_TRUE(state->errorNotices().isEmpty());
    const QList<QUuid> runningNow = idsOf(state->runningTimers());
    EXPECT_EQ(readFile(februaryFile()), februaryBytes);
    EXPECT_TRUE(QFileInfo(march()).isSymLink());
    // The new entry went to the month's recovery copy, where a program started now finds it.
    EXPECT_TRUE(QFileInfo::exists(layout().recoveryDocumentPath(2025, 3)));
    const QList<TimeRecord> onDisk = HybridStorageService(folder, testZone()).loadRunningRecords();
    for (const QUuid& id : runningNow) {
        if (id != running.id()) {
            EXPECT_TRUE(idsOf(onDisk).contains(id));
        }
    }
}
