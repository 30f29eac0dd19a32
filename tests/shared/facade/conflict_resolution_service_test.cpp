/*
 * Exercises the repair of a data folder in which sync services have left conflict copies of the
 * tags, month and recovery files. The first tests check names alone: which names map to one of the
 * store's files, and which merely look like such a copy. The others build a small folder, run
 * resolveConflicts and compare files, counters, errors and warnings. Most of them use a pair of
 * documents grown from one ancestor, so that a true merge is recognised by three record ids in the
 * result. Copies that cannot be merged must stay on disk and be reported, and the last test has a
 * second Automerge implementation read the merged files.
 */
#include "shared/storage/ConflictResolutionService.h"

#include "automerge/document.h"
#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/StorageFileLock.h"
#include "shared/storage/UnreadableStorageFile.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using quorva::ConflictResolutionService;

namespace {

// Upper case without braces, the form in which the store writes its record keys.
QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Writes the least a record holds, a start in milliseconds since the epoch and an empty image
// list. The changes are not committed here; saved does that.
void putRecord(automerge::Document& doc, const QString& id, std::int64_t startMs) {
    const automerge::ObjId map = doc.putObject(automerge::ROOT, id.toStdString(), automerge::ObjType::Map);
    doc.put(map, "startTime", automerge::ScalarValue::timestamp(startMs));
    doc.putObject(map, "images", automerge::ObjType::List);
}

QByteArray saved(automerge::Document& doc) {
    // Committing before saving puts the latest edits into the bytes, and it changes the document
    // that was passed in.
    quorva::AutomergeDocument::commitNow(doc);
    return quorva::AutomergeDocument::save(doc);
}

using quorva::test::readFile;
using quorva::test::writeFile;

QStringList rootKeys(const QString& path) {
    const QByteArray bytes = readFile(path);
    // Loading throws for bytes that are no document, so a damaged result fails the test here and
    // not as a mere difference in keys.
    const auto doc = quorva::AutomergeDocument::load(bytes);
    QStringList keys;
    for (const std::string& key : doc->keys(automerge::ROOT))
        keys.append(QString::fromStdString(key));
    // Sorted as in allIds, so that two lists can be compared whatever the order in which the
    // records were merged.
    keys.sort();
    return keys;
}

void setModified(const QString& path, time_t seconds) {
    struct utimbuf times {
        seconds, seconds
    };
    // Sets access and modification time to the same whole second. The ASSERT leaves only this
    // helper when it fails; the calling test is marked as failed but goes on.
    ASSERT_EQ(::utime(path.toUtf8().constData(), &times), 0);
}

// Two machines edit one month from a common ancestor; each adds its own record.
struct ConcurrentEdits {
    // The ids are made anew for each object, before the constructor body uses them, so two pairs
    // of edits never share a record.
    QString ancestorId = newId();
    QString leftId = newId();
    QString rightId = newId();
    QByteArray left;
    QByteArray right;

    ConcurrentEdits() {
        automerge::Document ancestor;
        putRecord(ancestor, ancestorId, 1741350000000);
        // Both sides are loaded from the same saved bytes and so share the ancestor's history, as
        // two synced machines do. Each then holds two records, the common one and its own, and
        // only a merge holds three.
        const QByteArray common = saved(ancestor);
        auto l = quorva::AutomergeDocument::load(common);
        auto r = quorva::AutomergeDocument::load(common);
        // The two records start 1,000 and 2,000 seconds after the ancestor's. The tests also store
        // these bytes as other months and as tags, so what is merged is decided by file names and
        // not by the dates inside.
        putRecord(*l, leftId, 1741351000000);
        putRecord(*r, rightId, 1741352000000);
        left = saved(*l);
        right = saved(*r);
    }

    QStringList allIds() const {
        // Exactly this list is the mark of a complete merge: either side alone lacks one id, and a
        // file replaced by its copy would lack one too.
        QStringList ids{ancestorId, leftId, rightId};
        ids.sort();
        return ids;
    }
};

class ConflictRepair : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder that is
    // deleted with the object.
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
};

} // namespace

TEST(ConflictCopyNames, CanonicalNameTable) {
    // Names are judged as text, so the service is given a folder that need not exist.
    const ConflictResolutionService service("/unused");
    // Each row holds a name and the file it is a copy of; a row with the same name twice says that
    // it is no copy. The marks are strict: 12_conflict-20261214-101010 belongs to 12, but with the
    // seven digits 2026121 the name stays whole. So do 13 (1) and 123 (1), since there is no such
    // month. The letter case of a conflict note is ignored, that of the file's own name is not:
    // "Tags (Conflict 2026-12-14)" stays as it is.
    const std::vector<std::pair<QString, QString>> cases{
        {"03 (conflicted copy 2025-03-04).automerge", "03.automerge"},
        {"03 (conflicted copy 2025-03-07).automerge", "03.automerge"},
        {"tags 2.automerge", "tags.automerge"},
        {"03.recovery (1).automerge", "03.recovery.automerge"},
        {"03.recovery 2.automerge", "03.recovery.automerge"},
        {"03 (conflict).automerge", "03.automerge"},
        {"03 (Ann's conflicted copy).automerge", "03.automerge"},
        {"12.sync-conflict-20261213-024500-ABCDEFG.automerge", "12.automerge"},
        {"12.recovery.sync-conflict-20261213-024500-ABCDEFG.automerge", "12.recovery.automerge"},
        {"12 (Jane's conflicted copy 2026-12-13).automerge", "12.automerge"},
        {"tags (DESKTOP-7 conflicted copy 2026-12-13).automerge", "tags.automerge"},
        {"12-DESKTOP-AB12CD.automerge", "12.automerge"},
        {"12.recovery-laptop.automerge", "12.recovery.automerge"},
        // Host names may carry underscores and dots.
        {"12-my_pc.automerge", "12.automerge"},
        {"12-jane.home.lan.automerge", "12.automerge"},
        {"12.recovery-my_pc.automerge", "12.recovery.automerge"},
        {"tags-Build_Box.example.org.automerge", "tags.automerge"},
        {"12 (SFConflict user 2026-12-13-02-45-00).automerge", "12.automerge"},
        {"tags (SFConflict jane@example.org 2026-12-13-02-45-00).automerge", "tags.automerge"},
        // ownCloud before its "conflicted copy", and its and Nextcloud's case clashes.
        {"12_conflict-20261214-101010.automerge", "12.automerge"},
        {"tags_conflict-20261214-101010.automerge", "tags.automerge"},
        {"12.recovery_conflict-20261214-101010.automerge", "12.recovery.automerge"},
        {"12 (case clash from 2026-12-14 101010).automerge", "12.automerge"},
        {"tags (Case Clash from 2026-12-14 101010).automerge", "tags.automerge"},
        // Dropbox in French, German and Spanish.
        {"12 (copie en conflit de Jane 2026-12-14).automerge", "12.automerge"},
        {"12 (Jane in Konflikt stehende Kopie 2026-12-14).automerge", "12.automerge"},
        {"tags (in Konflikt stehende Kopie von Jane 2026-12-14).automerge", "tags.automerge"},
        {"12 (copia en conflicto de Jane 2026-12-14).automerge", "12.automerge"},
        {"12 (Jane's Conflicted Copy 2026-12-14).automerge", "12.automerge"},
        // pCloud, and a conflict note in any letter case.
        {"12 [conflicted].automerge", "12.automerge"},
        {"tags [Conflicted 2].automerge", "tags.automerge"},
        {"12 (Conflict 2026-12-14).automerge", "12.automerge"},
        {"12.recovery (CONFLICT).automerge", "12.recovery.automerge"},
        // OneDrive's machine names with blanks.
        {"12-Jane's MacBook Pro.automerge", "12.automerge"},
        {"tags-Jane's MacBook Pro.automerge", "tags.automerge"},
        {"12.recovery-Living Room PC.automerge", "12.recovery.automerge"},
        // Marks of the sync tools only count after the store's own names.
        {"notes-DESKTOP-AB12CD.automerge", "notes-DESKTOP-AB12CD.automerge"},
        {"123-DESKTOP.automerge", "123-DESKTOP.automerge"},
        {"12.sync-conflict-2026-ABC.automerge", "12.sync-conflict-2026-ABC.automerge"},
        {"notes_conflict-20261214-101010.automerge", "notes_conflict-20261214-101010.automerge"},
        {"notes (copie en conflit de Jane).automerge", "notes (copie en conflit de Jane).automerge"},
        {"notes [conflicted].automerge", "notes [conflicted].automerge"},
        {"notes-Jane's MacBook Pro.automerge", "notes-Jane's MacBook Pro.automerge"},
        {"Tags (Conflict 2026-12-14).automerge", "Tags (Conflict 2026-12-14).automerge"},
        // Near misses of the marks themselves.
        {"12_conflict-2026121-101010.automerge", "12_conflict-2026121-101010.automerge"},
        {"12_conflicted-20261214-101010.automerge", "12_conflicted-20261214-101010.automerge"},
        {"12 (case clash).automerge", "12 (case clash).automerge"},
        {"12 (copie de Jane).automerge", "12 (copie de Jane).automerge"},
        {"12 [conflicted copy].automerge", "12 [conflicted copy].automerge"},
        {"12 (Conflicts).automerge", "12 (Conflicts).automerge"},
        {"12- Jane.automerge", "12- Jane.automerge"},
        {"12 copy.automerge", "12 copy.automerge"},
        // Only the store's own files have copies.
        {"Copy of 12.automerge", "Copy of 12.automerge"},
        {"notes 2.automerge", "notes 2.automerge"},
        {"123 (1).automerge", "123 (1).automerge"},
        {"13 (1).automerge", "13 (1).automerge"},
        {"Copy of 12 (conflicted copy 2026-12-13).automerge",
         "Copy of 12 (conflicted copy 2026-12-13).automerge"},
        {"03.automerge", "03.automerge"},
        {"03.recovery.automerge", "03.recovery.automerge"},
        {"tags.automerge", "tags.automerge"},
    };
    for (const auto& [name, canonical] : cases) {
        EXPECT_EQ(service.canonicalName(name), canonical) << name.toStdString();
        // The two functions must agree: a name is a copy exactly when its canonical name differs
        // from it. This one takes a path, hence the invented folder in front.
        EXPECT_EQ(service.isConflictCopy("/x/" + name), name != canonical) << name.toStdString();
    }
}

// Files named like a copy of the tags or of a month that are not taken for one are told to the
// user; the store's own files, copies that are merged, and names of neither are not.
TEST(ConflictCopyNames, UnrecognisedCopiesOfTheStoresFiles) {
    // The answer depends on the name and on where the file lies, so one name can occur twice. "12
    // copy.automerge" is unrecognised in a year folder but not beside the tags, and "tags
    // copy.automerge" the other way round.
    struct Case {
        const char* name;
        bool inYearFolder;
        bool unrecognised;
    };
    // The rows draw the line on both sides. "3 copy" and "backup-3" count, as a month may be
    // written with one digit, whereas 00, 13 and 123 are no months. An extension in other letter
    // case, as in "12.AUTOMERGE", makes even a plain month name an unrecognised one, while .json
    // files and hidden files are passed over.
    const std::vector<Case> cases{
        {"12 copy.automerge", true, true},
        {"12 (copie de Jane).automerge", true, true},
        {"12.recovery old.automerge", true, true},
        {"12_conflict-2026121-101010.automerge", true, true},
        {"12 (Konfliktkopie).automerge", true, true},
        {"12 (conflicted copy).Automerge", true, true},
        {"12.AUTOMERGE", true, true},
        {"3 copy.automerge", true, true},
        // A month's number ending the name: a copy made by hand or by a file manager.
        {"Copy of 12.automerge", true, true},
        {"Copy of 03.recovery.automerge", true, true},
        {"backup-3.automerge", true, true},
        {"Tags (Conflict 2026-12-14).automerge", false, true},
        {"tags copy.automerge", false, true},
        {"tags.Automerge", false, true},
        {"TAGS.automerge", false, true},
        // The store's own files.
        {"12.automerge", true, false},
        {"12.recovery.automerge", true, false},
        {"3.automerge", true, false},
        {"tags.automerge", false, false},
        // Copies that are merged.
        {"12 (1).automerge", true, false},
        {"12 (copie en conflit de Jane 2026-12-14).automerge", true, false},
        {"12-Jane's MacBook Pro.automerge", true, false},
        {"tags 2.automerge", false, false},
        {"tags_conflict-20261214-101010.automerge", false, false},
        // Neither the store's nor named like it, or hidden.
        {"123 copy.automerge", true, false},
        {"13 copy.automerge", true, false},
        {"00 copy.automerge", true, false},
        {"notes.automerge", true, false},
        {"12 copy.json", true, false},
        {".12 copy.automerge", true, false},
        {"notes.automerge", false, false},
        {"12 copy.automerge", false, false},
        {"tags copy.automerge", true, false},
        {"tags (1).automerge", true, false},
        {"Copy of 123.automerge", true, false},
        {"Copy of 12.automerge", false, false},
        // A month's copy beside the tags is reported as such (see below), not as a name unknown.
        {"12 (1).automerge", false, false},
    };
    // The message adds the place to the name, because the name alone would not tell which of two
    // rows failed.
    for (const Case& c : cases)
        EXPECT_EQ(ConflictResolutionService::isUnrecognisedCopyName(c.name, c.inYearFolder), c.unrecognised)
            << c.name << (c.inYearFolder ? " in a year folder" : " beside the tags");
}

// The names sync services give a month's copies, and those made by hand, for a file beside the tags
// or directly in "records": there its year is unknown.
TEST(ConflictCopyNames, CopiesOfAMonthBesideTheTags) {
    // Names given by sync services and names made by hand count alike here. "3 2.automerge" is
    // month 3 with copy number 2, whereas the plain "12.automerge" is no copy, and tags and the
    // numbers 13 and 123 name no month.
    const std::vector<std::pair<const char*, bool>> cases{
        {"12 (1).automerge", true},
        {"03.recovery (conflicted copy 2026-12-13).automerge", true},
        {"12-DESKTOP-AB12CD.automerge", true},
        {"3 2.automerge", true},
        {"12 copy.automerge", true},
        {"Copy of 12.automerge", true},
        {"Copy of 03.recovery.automerge", true},
        {"12.automerge", false},
        {"tags (1).automerge", false},
        {"13 (1).automerge", false},
        {"Copy of 123.automerge", false},
        {"notes.automerge", false},
    };
    for (const auto& [name, misplaced] : cases)
        EXPECT_EQ(ConflictResolutionService::isMonthCopyName(name), misplaced) << name;
}

TEST_F(ConflictRepair, UnrecognisedCopiesStayAndAreReported) {
    const ConcurrentEdits edits;
    // Five of these files bear names close to the store's own, and none of the copies bears a mark
    // that is merged. The one in the folder 12 lies a level below the year folder and must not be
    // reported at all.
    writeFile(path("tags.automerge"), edits.left);
    writeFile(path("Tags copy.automerge"), edits.right);
    writeFile(path("records/2026/12.automerge"), edits.left);
    writeFile(path("records/2026/12 (Konfliktkopie).automerge"), edits.right);
    writeFile(path("records/2026/07.recovery old.automerge"), edits.right);
    writeFile(path("records/2026/12/12 copy.automerge"), edits.right);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(result.conflictsResolved, 0);
    // Compared byte for byte, so even a rewrite with equal records would be noticed.
    EXPECT_EQ(readFile(path("records/2026/12.automerge")), edits.left);
    using Kind = quorva::UnreadableStorageFile::Kind;
    // The placeholder takes the name of the file that the copy seems to belong to, with the
    // recovery part where there is one, so following the advice yields a name that is merged.
    const QString hint =
        "Its name is not one that a sync service gives its copies, so it was not merged. If it "
        "holds entries made elsewhere, rename it to \u201c%1 (1).automerge\u201d and they are merged.";
    // In the order of their paths.
    const QList<quorva::UnreadableStorageFile> expected{
        {Kind::unrecognisedCopy, std::nullopt, QUrl::fromLocalFile(path("Tags copy.automerge")),
         hint.arg("tags"), false, false, false},
        {Kind::unrecognisedCopy, QString("2026-07"),
         QUrl::fromLocalFile(path("records/2026/07.recovery old.automerge")), hint.arg("07.recovery"), false,
         false, false},
        {Kind::unrecognisedCopy, QString("2026-12"),
         QUrl::fromLocalFile(path("records/2026/12 (Konfliktkopie).automerge")), hint.arg("12"), false, false,
         false},
    };
    // The order is that of the character codes: the capital T of "Tags copy" comes before the r of
    // "records", and 07 before 12. The month is taken from the folder and the name, as in 2026-07,
    // and is absent for the tags.
    EXPECT_EQ(result.unrecognisedCopies, expected);
    // A reported file must also appear among the copies left, so that both lists tell the same
    // story about what is still on disk.
    for (const auto& copy : expected)
        EXPECT_TRUE(result.copiesLeft.contains(copy.url.toLocalFile()))
            << copy.url.toLocalFile().toStdString();

    // Renamed as the warning says, the copy is merged.
    ASSERT_TRUE(QFile::rename(path("records/2026/12 (Konfliktkopie).automerge"),
                              path("records/2026/12 (1).automerge")));
    // A second run sees the new name and merges the file. The two other copies were not renamed
    // and are reported again, so a warning lasts as long as its file does.
    const auto renamed = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(renamed.conflictsResolved, 1);
    EXPECT_EQ(rootKeys(path("records/2026/12.automerge")), edits.allIds());
    EXPECT_EQ(renamed.unrecognisedCopies.size(), 2);
}

// A month's copy outside the year folders, beside the tags or directly in "records", is reported
// whatever its name, with what makes it merged: its year's folder, and a copy's name where it bears
// none a sync service gives.
TEST_F(ConflictRepair, CopiesOfAMonthOutsideTheYearFoldersAreReportedHoweverNamed) {
    const ConcurrentEdits edits;
    // The month's file exists with matching content, yet none of the three copies may be merged
    // into it, because a file outside the year folders does not say which year it means.
    writeFile(path("records/2026/12.automerge"), edits.left);
    writeFile(path("Copy of 12.automerge"), edits.right);
    writeFile(path("records/12 (1).automerge"), edits.right);
    writeFile(path("records/Copy of 03.recovery.automerge"), edits.right);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(result.conflictsResolved, 0);
    EXPECT_EQ(readFile(path("records/2026/12.automerge")), edits.left);
    // Two things are wrong with a copy named by hand, its place and its name, so this text asks
    // for both a move and a new name. The copy "12 (1)" already bears a name that is merged and
    // gets the shorter text that asks only for the move.
    const QString byHand =
        "It lies outside the year folders, so which year its month belongs to is unknown, and its name is "
        "not one that a sync service gives its copies; it was not merged. If it holds entries made "
        "elsewhere, move it into the folder of their year in \u201crecords\u201d as \u201c%1 "
        "(1).automerge\u201d and they are merged.";
    using Kind = quorva::UnreadableStorageFile::Kind;
    // None of the three has a month, since the year is unknown. By character codes "Copy" comes
    // before "records", and within records the digit 1 comes before the C.
    const QList<quorva::UnreadableStorageFile> expected{
        {Kind::misplacedCopy, std::nullopt, QUrl::fromLocalFile(path("Copy of 12.automerge")),
         byHand.arg("12"), false, false, false},
        {Kind::misplacedCopy, std::nullopt, QUrl::fromLocalFile(path("records/12 (1).automerge")),
         "It lies outside the year folders, so which year its month belongs to is unknown and it was not "
         "merged. If it holds entries made elsewhere, move it into the folder of their year in "
         "\u201crecords\u201d and they are merged.",
         false, false, false},
        {Kind::misplacedCopy, std::nullopt,
         QUrl::fromLocalFile(path("records/Copy of 03.recovery.automerge")), byHand.arg("03.recovery"), false,
         false, false},
    };
    EXPECT_EQ(result.unrecognisedCopies, expected);
    for (const auto& copy : expected)
        EXPECT_TRUE(result.copiesLeft.contains(copy.url.toLocalFile()))
            << copy.url.toLocalFile().toStdString();

    // Moved and renamed as the warning says, the copy is merged.
    ASSERT_TRUE(QFile::rename(path("Copy of 12.automerge"), path("records/2026/12 (1).automerge")));
    // In its year's folder the file is an ordinary conflict copy of December 2026. The two copies
    // that were not moved keep their warnings.
    const auto moved = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(moved.conflictsResolved, 1);
    EXPECT_EQ(rootKeys(path("records/2026/12.automerge")), edits.allIds());
    EXPECT_EQ(moved.unrecognisedCopies.size(), 2);
}

// Copies are merged into the store's files where it keeps them, and never make a file of their
// name elsewhere: a month's copy beside the tags (whose year is unknown), a copy in an image
// folder or of the tags in a year folder, or a name that only ends in a month's number.
TEST_F(ConflictRepair, CopiesOutsideTheirFilesPlaceMakeNoFileAndAMonthsIsReported) {
    const ConcurrentEdits edits;
    // Only this file is in its proper place. Each of the four copies below would produce a new
    // file if its name were shortened without regard to the folder or to what comes before the
    // number.
    writeFile(path("records/2026/12.automerge"), edits.left);
    writeFile(path("12 (1).automerge"), edits.right);
    writeFile(path("records/2026/Copy of 12.automerge"), edits.right);
    writeFile(path("records/2026/12/12 (1).automerge"), edits.right);
    writeFile(path("records/2026/tags (1).automerge"), edits.right);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(result.conflictsResolved, 0);
    // Leaving a file where it is does not count as an error; the user learns of it through the
    // warnings.
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join('\n').toStdString();
    EXPECT_EQ(readFile(path("records/2026/12.automerge")), edits.left);
    // These are the files that careless shortening would create. "Copy of 12", for instance, would
    // become "Copy of" if the trailing 12 were read as a copy number.
    for (const char* made : {"12.automerge", "Copy of.automerge", "records/2026/Copy of.automerge",
                             "records/2026/12/12.automerge", "records/2026/tags.automerge"})
        EXPECT_FALSE(QFileInfo::exists(path(made))) << made;
    // Not only must nothing be made, the copies themselves must survive, since they may hold the
    // only record of some edits.
    for (const char* kept : {"12 (1).automerge", "records/2026/Copy of 12.automerge",
                             "records/2026/12/12 (1).automerge", "records/2026/tags (1).automerge"})
        EXPECT_TRUE(QFileInfo::exists(path(kept))) << kept;
    // The preview has to apply the same rules as the repair, or it would announce merges that
    // never happen.
    EXPECT_TRUE(ConflictResolutionService(dir.path()).previewConflicts().empty());

    using Kind = quorva::UnreadableStorageFile::Kind;
    // Only two of the four are reported: the one beside the tags as misplaced and the one in the
    // year folder as unrecognised. The file in the image folder and the copy of the tags in a year
    // folder give no warning.
    const QList<quorva::UnreadableStorageFile> expected{
        {Kind::misplacedCopy, std::nullopt, QUrl::fromLocalFile(path("12 (1).automerge")),
         "It lies outside the year folders, so which year its month belongs to is unknown and it was not "
         "merged. If it holds entries made elsewhere, move it into the folder of their year in "
         "\u201crecords\u201d and they are merged.",
         false, false, false},
        {Kind::unrecognisedCopy, QString("2026-12"),
         QUrl::fromLocalFile(path("records/2026/Copy of 12.automerge")),
         "Its name is not one that a sync service gives its copies, so it was not merged. If it holds "
         "entries "
         "made elsewhere, rename it to \u201c12 (1).automerge\u201d and they are merged.",
         false, false, false},
    };
    EXPECT_EQ(result.unrecognisedCopies, expected);
    for (const auto& copy : expected)
        EXPECT_TRUE(result.copiesLeft.contains(copy.url.toLocalFile()))
            << copy.url.toLocalFile().toStdString();

    // Moved into its year's folder as the warning says, the copy is merged.
    ASSERT_TRUE(QFile::rename(path("12 (1).automerge"), path("records/2026/12 (1).automerge")));
    // The name was fine from the start, so the move alone makes the difference, and the result
    // again holds three ids.
    const auto moved = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(moved.conflictsResolved, 1);
    EXPECT_EQ(rootKeys(path("records/2026/12.automerge")), edits.allIds());
}

// A month's file that is a link to another month's: merging into it would write the other month.
TEST_F(ConflictRepair, FileThatLinksToAnotherDataFileIsLeftAloneWithItsCopies) {
    const ConcurrentEdits edits;
    writeFile(path("records/2026/11.automerge"), edits.left);
    // The link target is relative and so is resolved from the link's own folder, which makes
    // December's file another name for November's.
    ASSERT_EQ(::symlink("11.automerge", path("records/2026/12.automerge").toUtf8().constData()), 0);
    writeFile(path("records/2026/12 (1).automerge"), edits.right);
    // A copy that is such a link is not merged either.
    writeFile(path("records/2026/10.automerge"), edits.right);
    // The reverse case: October's file is a real one, and its copy is the link. Merging it would
    // bring November's records into October.
    ASSERT_EQ(::symlink("11.automerge", path("records/2026/10 (1).automerge").toUtf8().constData()), 0);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(result.conflictsResolved, 0);
    // The two cases are worded differently. A linked copy fails on its own, while a linked primary
    // file holds back its whole group, and the message counts the copies left, here 1. October is
    // handled before December.
    EXPECT_EQ(
        result.errors,
        (QStringList{"Merge failed for 10 (1).automerge: it is a link to records/2026/11.automerge",
                     "12.automerge is a link to records/2026/11.automerge, another of the data folder's "
                     "files; it was not changed and its 1 conflict copy file(s) were left in place."}));
    // November's file is the one at risk, because a write through the December link would land in
    // it.
    EXPECT_EQ(readFile(path("records/2026/11.automerge")), edits.left);
    EXPECT_EQ(readFile(path("records/2026/10.automerge")), edits.right);
    EXPECT_TRUE(QFileInfo::exists(path("records/2026/12 (1).automerge")));
    // The link itself must still be there, neither deleted like a merged copy nor replaced by a
    // regular file.
    EXPECT_TRUE(QFileInfo(path("records/2026/10 (1).automerge")).isSymLink());
}

TEST_F(ConflictRepair, FolderWithoutCopiesChangesNothingAndTakesNoLock) {
    automerge::Document doc;
    putRecord(doc, newId(), 1741350000000);
    const QByteArray bytes = saved(doc);
    // One set of bytes serves for the three files, since nothing is to be merged and only names
    // and unchanged content matter.
    writeFile(path("tags.automerge"), bytes);
    writeFile(path("records/2025/03.automerge"), bytes);
    writeFile(path("records/2025/03.recovery.automerge"), bytes);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    // The store's own files are counted as processed even though there is nothing to do for them.
    EXPECT_EQ(result.filesProcessed, 3);
    EXPECT_EQ(result.conflictsResolved, 0);
    EXPECT_TRUE(result.errors.isEmpty());
    // The lock file would show that the lock had been taken. It must be missing here, so an
    // ordinary start without copies leaves no trace in the synced folder.
    EXPECT_FALSE(QFileInfo::exists(path(".quorva.writelock.nosync")));
    EXPECT_EQ(readFile(path("records/2025/03.automerge")), bytes);
}

TEST_F(ConflictRepair, ConcurrentEditsFromEveryCopyPatternAreMergedAndCopiesRemoved) {
    const QStringList copyNames{"03 (conflicted copy 2025-03-07).automerge", "03 2.automerge",
                                "03 (1).automerge", "03 (conflict).automerge"};
    for (const QString& copyName : copyNames) {
        // Each name gets a folder of its own, because a merge in a shared one would leave its
        // result, and the lock file, to the next pass.
        QTemporaryDir folder;
        const ConcurrentEdits edits;
        const QString primary = folder.path() + "/records/2025/03.automerge";
        const QString copy = folder.path() + "/records/2025/" + copyName;
        writeFile(primary, edits.left);
        writeFile(copy, edits.right);

        const auto result = ConflictResolutionService(folder.path()).resolveConflicts();
        // The count covers the file and its copy, while only the copy counts as a resolved
        // conflict.
        EXPECT_EQ(result.filesProcessed, 2) << copyName.toStdString();
        EXPECT_EQ(result.conflictsResolved, 1) << copyName.toStdString();
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("; ").toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy)) << copyName.toStdString();
        EXPECT_EQ(rootKeys(primary), edits.allIds()) << copyName.toStdString();
        // After a merge the lock file remains in the folder although the lock has been released.
        // Its presence alone therefore does not mean that somebody holds the lock.
        EXPECT_TRUE(QFileInfo::exists(folder.path() + "/.quorva.writelock.nosync"));
    }
}

// The copies each sync tool leaves when the same file changed on two machines, as it names them.
TEST_F(ConflictRepair, CopiesLeftBySyncToolsAreMergedAndRemoved) {
    // The tool's name serves only for the failure message; the repair is never told which service
    // made a copy and has to go by the name.
    struct Fixture {
        const char* tool;
        const char* file;
        const char* copy;
    };
    // Tags and recovery files are included beside the months, because a mark has to be recognised
    // after any of the store's names. File and copy lie in the same folder in each row.
    const std::vector<Fixture> fixtures{
        {"Syncthing", "records/2026/12.automerge",
         "records/2026/12.sync-conflict-20261213-024500-ABCDEFG.automerge"},
        {"Syncthing", "tags.automerge", "tags.sync-conflict-20261213-024500-ABCDEFG.automerge"},
        {"Dropbox", "records/2026/12.automerge",
         "records/2026/12 (Jane's conflicted copy 2026-12-13).automerge"},
        {"Dropbox", "tags.automerge", "tags (jane-laptop's conflicted copy 2026-12-13).automerge"},
        {"OneDrive", "records/2026/12.automerge", "records/2026/12-DESKTOP-AB12CD.automerge"},
        {"OneDrive", "records/2026/12.recovery.automerge",
         "records/2026/12.recovery-DESKTOP-AB12CD.automerge"},
        {"OneDrive", "records/2026/12.automerge", "records/2026/12-my_pc.automerge"},
        {"OneDrive", "tags.automerge", "tags-jane.home.lan.automerge"},
        {"Seafile", "records/2026/12.automerge",
         "records/2026/12 (SFConflict user 2026-12-13-02-45-00).automerge"},
        {"Seafile", "tags.automerge", "tags (SFConflict jane@example.org 2026-12-13-02-45-00).automerge"},
        {"ownCloud", "records/2026/12.automerge", "records/2026/12_conflict-20261214-101010.automerge"},
        {"ownCloud", "records/2026/12.automerge",
         "records/2026/12 (case clash from 2026-12-14 101010).automerge"},
        {"Dropbox", "records/2026/12.automerge",
         "records/2026/12 (copie en conflit de Jane 2026-12-14).automerge"},
        {"Dropbox", "records/2026/12.automerge",
         "records/2026/12 (Jane in Konflikt stehende Kopie 2026-12-14).automerge"},
        {"Dropbox", "tags.automerge", "tags (copia en conflicto de Jane 2026-12-14).automerge"},
        {"pCloud", "records/2026/12.automerge", "records/2026/12 [conflicted].automerge"},
        {"a conflict note", "records/2026/12.automerge", "records/2026/12 (Conflict 2026-12-14).automerge"},
        {"OneDrive", "records/2026/12.automerge", "records/2026/12-Jane's MacBook Pro.automerge"},
    };
    for (const Fixture& fixture : fixtures) {
        // Adds the tool and the copy's name to any failure in this pass, since the checks
        // themselves are the same for each row.
        SCOPED_TRACE(std::string(fixture.tool) + ": " + fixture.copy);
        QTemporaryDir folder;
        const ConcurrentEdits edits;
        const QString file = folder.path() + "/" + fixture.file;
        const QString copy = folder.path() + "/" + fixture.copy;
        writeFile(file, edits.left);
        writeFile(copy, edits.right);

        const auto result = ConflictResolutionService(folder.path()).resolveConflicts();
        EXPECT_EQ(result.conflictsResolved, 1);
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("; ").toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy));
        // That the copy is gone is not enough, because deleting it unread would look the same; the
        // three ids prove that its content was taken over first.
        EXPECT_EQ(rootKeys(file), edits.allIds());
    }
}

TEST_F(ConflictRepair, RecoveryCopyConflictMergesIntoTheRecoveryCopy) {
    const ConcurrentEdits edits;
    // The month's file gets a record unrelated to the edits, so that a merge into the wrong file
    // would change its bytes.
    automerge::Document other;
    putRecord(other, newId(), 1741350000000);
    const QByteArray monthBytes = saved(other);
    writeFile(path("records/2025/03.automerge"), monthBytes);
    writeFile(path("records/2025/03.recovery.automerge"), edits.left);
    writeFile(path("records/2025/03.recovery 2.automerge"), edits.right);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    // "03.recovery 2" belongs to "03.recovery" and not to "03". The recovery file forms a group of
    // its own beside the month, and the month's file must come out byte for byte the same.
    EXPECT_EQ(result.conflictsResolved, 1);
    EXPECT_EQ(rootKeys(path("records/2025/03.recovery.automerge")), edits.allIds());
    EXPECT_EQ(readFile(path("records/2025/03.automerge")), monthBytes);
    EXPECT_FALSE(QFileInfo::exists(path("records/2025/03.recovery 2.automerge")));
}

TEST_F(ConflictRepair, LoneCopyOfAMissingFileIsMovedIntoPlace) {
    const ConcurrentEdits edits;
    // There is no tags.automerge, so the copy may be the only one left of the data.
    writeFile(path("tags 2.automerge"), edits.left);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    // Moving a copy into the place of a missing file counts as a resolved conflict, just as a
    // merge does.
    EXPECT_EQ(result.conflictsResolved, 1);
    EXPECT_TRUE(result.errors.isEmpty());
    // The bytes are identical to the copy's, so the file was put in place as it was and not loaded
    // and saved anew.
    EXPECT_EQ(readFile(path("tags.automerge")), edits.left);
    EXPECT_FALSE(QFileInfo::exists(path("tags 2.automerge")));
}

TEST_F(ConflictRepair, NewestCopyReplacesAMissingFileAndTheOtherIsMergedIntoIt) {
    const ConcurrentEdits edits;
    const QString older = path("records/2025/03 (conflicted copy 2025-03-04).automerge");
    const QString newer = path("records/2025/03 2.automerge");
    writeFile(older, edits.left);
    writeFile(newer, edits.right);
    // The times are set by hand, 100 seconds apart, because two files written right after one
    // another can end up with the same modification time.
    setModified(older, 1700000000);
    setModified(newer, 1700000100);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    // Two copies are resolved by different means: one becomes the month's file and the other is
    // merged into it. Neither may be left over, and the result holds the records of both.
    EXPECT_EQ(result.conflictsResolved, 2);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("; ").toStdString();
    EXPECT_EQ(rootKeys(path("records/2025/03.automerge")), edits.allIds());
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_FALSE(QFileInfo::exists(newer));
}

// A copy taken for one that cannot be read (empty, cut short, or not a document at all) stays as it
// is and is reported as a storage warning, beside its file or in place of a missing one; readable
// again, it is merged and no longer reported.
TEST_F(ConflictRepair, UnreadableCopiesStayAndAreReported) {
    const ConcurrentEdits edits;
    // The three ways of being unreadable are no bytes at all, a real document cut to half its
    // length as in an unfinished transfer, and plain text.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case contents[]{{"empty", QByteArray()},
                          {"truncated", edits.right.left(edits.right.size() / 2)},
                          {"garbage", QByteArray("not a document at all\n")}};
    // The third place has no file of its own beside the copy. The month is what the warning should
    // name, and it is absent for the tags, which belong to none.
    struct Place {
        const char* primary;
        const char* copy;
        std::optional<QString> month;
        bool primaryExists;
    };
    const Place places[]{
        {"records/2025/03.automerge", "records/2025/03 2.automerge", QString("2025-03"), true},
        {"tags.automerge", "tags.sync-conflict-20250307-101010-ABCDEFG.automerge", std::nullopt, true},
        {"records/2025/04.automerge", "records/2025/04 (1).automerge", QString("2025-04"), false}};
    using Kind = quorva::UnreadableStorageFile::Kind;
    for (const Case& content : contents) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(content.name) + " " + place.copy);
            // The loop makes nine passes in the one fixture folder, so it is emptied before each.
            // removeRecursively deletes the folder itself as well, hence the mkpath that follows.
            QDir(dir.path()).removeRecursively();
            QDir().mkpath(dir.path());
            if (place.primaryExists)
                writeFile(path(place.primary), edits.left);
            writeFile(path(place.copy), content.bytes);

            const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
            EXPECT_EQ(result.conflictsResolved, 0);
            ASSERT_EQ(result.errors.size(), 1);
            // The text after the prefix depends on the kind of damage, so only the prefix with the
            // copy's file name is fixed here, and the rest is compared with the warning below.
            EXPECT_TRUE(result.errors.first().startsWith(
                QString("Merge failed for %1: ").arg(QFileInfo(place.copy).fileName())))
                << result.errors.first().toStdString();
            EXPECT_EQ(readFile(path(place.copy)), content.bytes);
            // Where the month's file is missing it must stay missing: an unreadable copy may not
            // be moved into its place, though a readable one would be.
            EXPECT_EQ(QFileInfo::exists(path(place.primary)), place.primaryExists);
            if (place.primaryExists) {
                EXPECT_EQ(readFile(path(place.primary)), edits.left);
            }
            // The copy is listed as left and as unreadable, but not as unrecognised, since its
            // name was understood and only its content was not.
            EXPECT_TRUE(result.copiesLeft.contains(path(place.copy)));
            EXPECT_TRUE(result.unrecognisedCopies.isEmpty());
            ASSERT_EQ(result.unreadableCopies.size(), 1);
            const quorva::UnreadableStorageFile& warning = result.unreadableCopies.first();
            EXPECT_EQ(warning.kind, Kind::unreadableCopy);
            EXPECT_EQ(warning.month, place.month);
            EXPECT_EQ(warning.url, QUrl::fromLocalFile(path(place.copy)));
            // Takes everything after the first ": ", so an error of the form "Merge failed for X:
            // A: B" gives "A: B". The cause may contain further colons, and the warning has to
            // quote it in full.
            const QString cause = result.errors.first().section(": ", 1);
            EXPECT_EQ(warning.reason,
                      QString("It could not be read (%1), so what it holds was not merged; it was left as "
                              "it is.")
                          .arg(cause));
            // The damage is not presented as something that passes by itself, although the next
            // run looks at the file again.
            EXPECT_FALSE(warning.isTransient);

            // Written in full at last, the copy is merged and the warning goes.
            writeFile(path(place.copy), edits.right);
            // The new run judges the copy by its present content, with no memory of the earlier
            // failure. It is merged where the file exists, and otherwise moved into place
            // unchanged, which is why that branch compares bytes and not ids.
            const auto readable = ConflictResolutionService(dir.path()).resolveConflicts();
            EXPECT_EQ(readable.conflictsResolved, 1);
            EXPECT_TRUE(readable.unreadableCopies.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(path(place.copy)));
            if (place.primaryExists) {
                EXPECT_EQ(rootKeys(path(place.primary)), edits.allIds());
            } else {
                EXPECT_EQ(readFile(path(place.primary)), edits.right);
            }
        }
    }
}

TEST_F(ConflictRepair, UnreadablePrimaryIsLeftAloneWithItsCopies) {
    const ConcurrentEdits edits;
    // An empty file is not the same as a missing one: it is present but unreadable, so the copies
    // must not take its place even though both of them are sound.
    writeFile(path("records/2025/03.automerge"), "");
    writeFile(path("records/2025/03 2.automerge"), edits.left);
    writeFile(path("records/2025/03 (1).automerge"), edits.right);

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(result.conflictsResolved, 0);
    // One error stands for the whole group. It gives the reason why the file could not be read and
    // the number of copies that were held back, here 2.
    EXPECT_EQ(result.errors,
              QStringList{"03.automerge cannot be read (Deserialization failed: the file is empty); it was "
                          "not changed and its 2 conflict copy file(s) were left in place."});
    // All three files must be as they were. Merging the two copies with each other would be a
    // change as well.
    EXPECT_EQ(readFile(path("records/2025/03.automerge")), QByteArray());
    EXPECT_EQ(readFile(path("records/2025/03 2.automerge")), edits.left);
    EXPECT_EQ(readFile(path("records/2025/03 (1).automerge")), edits.right);
}

TEST_F(ConflictRepair, HiddenEntriesAndOtherExtensionsAreIgnored) {
    const ConcurrentEdits edits;
    writeFile(path("records/2025/03.automerge"), edits.left);
    // The extension must match in letter case too. This name, the hidden file, the file in a
    // hidden folder and the .json file each fail a different condition.
    writeFile(path("records/2025/03 2.Automerge"), edits.right);
    writeFile(path("records/2025/.03 2.automerge"), edits.right);
    writeFile(path(".hidden/03 2.automerge"), edits.right);
    writeFile(path("records/2025/03 2.json"), "{}");

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    // Only the month's own file is counted, so the skipped ones are left out of the total and not
    // merely left unmerged.
    EXPECT_EQ(result.filesProcessed, 1);
    EXPECT_EQ(result.conflictsResolved, 0);
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03 2.Automerge")));
    EXPECT_TRUE(QFileInfo::exists(path(".hidden/03 2.automerge")));
}

TEST_F(ConflictRepair, MergeWaitsForTheFolderWriteLock) {
    const ConcurrentEdits edits;
    writeFile(path("records/2025/03.automerge"), edits.left);
    writeFile(path("records/2025/03 2.automerge"), edits.right);

    // The first promise tells that the other thread holds the lock, the second tells that thread
    // to let go. This fixes the order without relying on timing.
    std::promise<void> locked;
    std::promise<void> release;
    // The lock is held for as long as the callback runs, so waiting inside it keeps the folder
    // locked until the test releases it.
    std::thread holder([&] {
        quorva::StorageFileLock::withExclusiveLock(dir.path(), [&] {
            locked.set_value();
            release.get_future().wait();
        });
    });
    // Without this wait the repair could start before the lock is taken and finish at once.
    locked.get_future().wait();
    // The async policy forces a thread of its own. With a deferred start, wait_for would not
    // report a timeout, and the repair would only run in get.
    auto repair = std::async(std::launch::async,
                             [&] { return ConflictResolutionService(dir.path()).resolveConflicts(); });
    // A timeout is the wanted outcome: after 300 milliseconds the repair must still be waiting,
    // with the copy untouched.
    EXPECT_EQ(repair.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03 2.automerge")));
    // The release has to come before the join, because the holder's callback ends only after it.
    // Then the repair gets the lock, and get waits for its result.
    release.set_value();
    holder.join();
    EXPECT_EQ(repair.get().conflictsResolved, 1);
    EXPECT_EQ(rootKeys(path("records/2025/03.automerge")), edits.allIds());
}

TEST_F(ConflictRepair, LockThatCannotBeTakenLeavesTheGroupAsItIs) {
    const ConcurrentEdits edits;
    writeFile(path("records/2025/03.automerge"), edits.left);
    writeFile(path("records/2025/03 2.automerge"), edits.right);
    // A folder at the lock file's path makes opening it fail. Error number 21 in the expected text
    // is the system's code for a path that is a directory.
    ASSERT_TRUE(QDir().mkpath(path(".quorva.writelock.nosync")));

    const auto result = ConflictResolutionService(dir.path()).resolveConflicts();
    EXPECT_EQ(result.conflictsResolved, 0);
    // The failure comes back as an entry in the errors and not as an exception, so a folder that
    // cannot be locked does not bring down the caller. Without the lock nothing is merged.
    EXPECT_EQ(result.errors, QStringList{"Merge failed: Could not open lock file at " +
                                         path(".quorva.writelock.nosync") + ": errno=21"});
    EXPECT_EQ(readFile(path("records/2025/03.automerge")), edits.left);
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03 2.automerge")));
}

TEST_F(ConflictRepair, PreviewListsGroupsWithoutChangingAnything) {
    const ConcurrentEdits edits;
    writeFile(path("records/2025/03.automerge"), edits.left);
    writeFile(path("records/2025/03 2.automerge"), edits.right);
    writeFile(path("tags (conflicted copy 2025-03-07).automerge"), edits.right);
    // April has no copy and must not form a group, while the tags exist only as a copy and must
    // form one.
    writeFile(path("records/2025/04.automerge"), edits.right);

    auto groups = ConflictResolutionService(dir.path()).previewConflicts();
    ASSERT_EQ(groups.size(), 2u);
    // Sorting makes the checks by index independent of the order in which the folders are
    // searched; "records" comes before "tags".
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.primary < b.primary; });
    EXPECT_EQ(groups[0].primary, path("records/2025/03.automerge"));
    EXPECT_EQ(groups[0].conflicts, QStringList{path("records/2025/03 2.automerge")});
    EXPECT_TRUE(groups[0].primaryExists);
    EXPECT_EQ(groups[1].primary, path("tags.automerge"));
    // The group names the file that the copy would become, even though it does not exist yet; the
    // flag tells a move from a merge.
    EXPECT_FALSE(groups[1].primaryExists);
    EXPECT_TRUE(QFileInfo::exists(path("records/2025/03 2.automerge")));
    // The preview only reads, so it needs no lock and must not leave a lock file behind.
    EXPECT_FALSE(QFileInfo::exists(path(".quorva.writelock.nosync")));
}

TEST_F(ConflictRepair, MergedFileLoadsInTheReferenceImplementation) {
    // This path and the two other QUORVA_ names in this test are macros set outside this source,
    // so the test does not compile without them.
    const QString nodeDir = QStringLiteral(QUORVA_NODE_DIR);
    // scripts/setup installs the package; a run without it must not pass unchecked.
    ASSERT_TRUE(QFileInfo::exists(nodeDir + "/node_modules/@automerge/automerge"))
        << "the reference package is missing from " << nodeDir.toStdString() << " (run scripts/setup)";

    const ConcurrentEdits edits;
    writeFile(path("records/2025/03.automerge"), edits.left);
    writeFile(path("records/2025/03 (conflicted copy 2025-03-07).automerge"), edits.right);
    // The tags have two copies and no file of their own, so this group goes through both the move
    // and the merge. Together with the one copy of March that makes the 3 resolved conflicts.
    writeFile(path("tags 2.automerge"), edits.right);
    writeFile(path("tags 3.automerge"), edits.left);
    ASSERT_EQ(ConflictResolutionService(dir.path()).resolveConflicts().conflictsResolved, 3);

    QProcess node;
    const QStringList files{path("records/2025/03.automerge"), path("tags.automerge")};
    // The script gets the package folder first and then the files to read. Its answer is expected
    // as one JSON object with each file's path as a name and the list of root keys as the value.
    node.start(
        QStringLiteral(QUORVA_NODE_EXECUTABLE),
        QStringList{QDir::cleanPath(QStringLiteral(QUORVA_SHARED_TESTS_DIR) + "/facade/reference_keys.cjs"),
                    nodeDir} +
            files);
    // Waits at most 30 seconds. The result is also false if the program could not be started, so a
    // wrong path to it fails here.
    ASSERT_TRUE(node.waitForFinished(30000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    // Output that is no JSON gives an empty object, and a path missing from it an empty list, so
    // both end as a failed comparison below and not as a crash.
    const QJsonObject keys = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    for (const QString& file : files) {
        QStringList fromReference;
        for (const auto& key : keys.value(file).toArray())
            fromReference.append(key.toString());
        // The keys are not sorted here whereas allIds is, so the script has to deliver them in
        // sorted order. Equal lists show that another implementation finds the records of both
        // sides in the merged file.
        EXPECT_EQ(fromReference, edits.allIds()) << file.toStdString();
    }
}
