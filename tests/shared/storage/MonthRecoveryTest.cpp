/*
 * Checks which document a month is worked from, and which file takes its writes, when the primary
 * and the recovery file may each be whole, missing, damaged or unreadable. A table drives one
 * test: it puts both files in place, calls resolve once and compares the document, the write
 * target, the consolidation flag and the failures. Two further tests cover a primary file of zero
 * bytes and the merge of two documents that hold the same record with different values.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/automerge/AutomergeProperty.h"
#include "shared/storage/MonthRecovery.h"
#include "shared/utilities/UuidText.h"

namespace quorva {
namespace {

using testing::makeRecord;
using testing::utc;
using WriteTarget = MonthRecovery::WriteTarget;

// The four states lead to different results. A missing file is no failure, garbage is a permanent
// one because its bytes can be read but not parsed, and an unreadable file is a transient one.
enum class FileState { loaded, missing, garbage, unreadable };

// The first two states are the input and the rest is the expected outcome. Rows are filled by
// position, so moving a field means changing each row of the table.
struct ResolveCase {
    const char* name;
    FileState primary;
    FileState recovery;
    // Which file's record the working document holds: 'p', 'r', both ("pr"), or "" for a new or no document.
    const char* content;
    // Tells apart the two meanings of an empty content: a new document without keys, as in
    // NoFiles, and no document at all, as in BothBroken.
    bool hasDocument;
    WriteTarget target;
    // In the table this is true just where the recovery file loads and the primary file has not
    // failed. Beside a broken primary it stays false, although the recovery file has content.
    bool needsConsolidation;
    bool primaryFailure;
    bool recoveryFailure;
};

class MonthRecoveryResolveTest : public ::testing::TestWithParam<ResolveCase> {};

// The record is used for the loaded state alone. The other states ignore it, so the test can pass
// one for both files in each row.
void place(FileState state, const QString& path, const TimeRecord& record) {
    switch (state) {
    case FileState::loaded:
        testing::writeMonthDocument(path, {record});
        break;
    case FileState::missing:
        break;
    case FileState::garbage:
        testing::writeFile(path, "definitely not an automerge document");
        break;
    case FileState::unreadable:
        // A folder in the file's place: it exists, but reading its bytes fails.
        QDir().mkpath(path);
        break;
    }
}

TEST_P(MonthRecoveryResolveTest, DecidesByTheStateOfBothFiles) {
    const ResolveCase& c = GetParam();
    QTemporaryDir folder;
    const QString primaryPath = folder.filePath("03.automerge");
    const QString recoveryPath = folder.filePath("03.recovery.automerge");
    // One record for each file, both in March. Their identifiers are the keys in the document, so
    // the keys found later tell which files went into it.
    const TimeRecord inPrimary = makeRecord(utc(2025, 3, 1, 12));
    const TimeRecord inRecovery = makeRecord(utc(2025, 3, 2, 12));
    place(c.primary, primaryPath, inPrimary);
    place(c.recovery, recoveryPath, inRecovery);

    const MonthRecovery::Resolution resolution = MonthRecovery::resolve(primaryPath, recoveryPath);
    EXPECT_EQ(resolution.document != nullptr, c.hasDocument);
    EXPECT_EQ(resolution.writeTarget, c.target);
    EXPECT_EQ(resolution.needsConsolidation, c.needsConsolidation);
    EXPECT_EQ(resolution.primaryFailure.has_value(), c.primaryFailure);
    EXPECT_EQ(resolution.recoveryFailure.has_value(), c.recoveryFailure);
    // The failure must be transient exactly when the file could not be read. For garbage the same
    // line demands false, since reading it again would give the same bytes.
    if (resolution.primaryFailure) {
        EXPECT_EQ(resolution.primaryFailure->isTransient, c.primary == FileState::unreadable);
    }
    if (resolution.recoveryFailure) {
        EXPECT_EQ(resolution.recoveryFailure->isTransient, c.recovery == FileState::unreadable);
    }
    if (resolution.document) {
        std::vector<std::string> expected;
        const QString content = c.content;
        if (content.contains('p'))
            expected.push_back(UuidText::format(inPrimary.id()).toStdString());
        if (content.contains('r'))
            expected.push_back(UuidText::format(inRecovery.id()).toStdString());
        // The document returns its keys in sorted order, while the identifiers are random. For
        // "pr" either one may come first, so the expected keys are sorted as well.
        std::sort(expected.begin(), expected.end());
        // When no file contributed, the expected list is empty and the new document must have no
        // keys at all.
        EXPECT_EQ(resolution.document->keys(automerge::ROOT), expected);
    }
}

// The write target follows from the failures: primary while the primary file has not failed,
// recovery when it alone has failed, none when both have. In PrimaryBroken the recovery record is
// worked on and written back to the recovery file. The function at the end uses each row's name as
// the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MonthRecoveryResolveTest,
    ::testing::Values(ResolveCase{"BothLoaded", FileState::loaded, FileState::loaded, "pr", true,
                                  WriteTarget::primary, true, false, false},
                      ResolveCase{"RecoveryMissing", FileState::loaded, FileState::missing, "p", true,
                                  WriteTarget::primary, false, false, false},
                      ResolveCase{"RecoveryBroken", FileState::loaded, FileState::garbage, "p", true,
                                  WriteTarget::primary, false, false, true},
                      ResolveCase{"OnlyRecovery", FileState::missing, FileState::loaded, "r", true,
                                  WriteTarget::primary, true, false, false},
                      ResolveCase{"NoFiles", FileState::missing, FileState::missing, "", true,
                                  WriteTarget::primary, false, false, false},
                      ResolveCase{"OnlyBrokenRecovery", FileState::missing, FileState::garbage, "", true,
                                  WriteTarget::primary, false, false, true},
                      ResolveCase{"PrimaryBroken", FileState::garbage, FileState::loaded, "r", true,
                                  WriteTarget::recovery, false, true, false},
                      ResolveCase{"PrimaryBrokenNoRecovery", FileState::garbage, FileState::missing, "", true,
                                  WriteTarget::recovery, false, true, false},
                      ResolveCase{"PrimaryUnreadable", FileState::unreadable, FileState::missing, "", true,
                                  WriteTarget::recovery, false, true, false},
                      ResolveCase{"BothBroken", FileState::garbage, FileState::garbage, "", false,
                                  WriteTarget::none, false, true, true},
                      ResolveCase{"BothUnreadable", FileState::unreadable, FileState::garbage, "", false,
                                  WriteTarget::none, false, true, true}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

// A file of zero bytes exists, so it counts as a failed primary and not as a missing one. With no
// recovery file beside it, writes go to the recovery path, as in PrimaryBrokenNoRecovery.
TEST(MonthRecoveryTest, EmptyMonthDocumentIsAPermanentFailure) {
    QTemporaryDir folder;
    testing::writeFile(folder.filePath("03.automerge"), QByteArray());
    const auto resolution =
        MonthRecovery::resolve(folder.filePath("03.automerge"), folder.filePath("03.recovery.automerge"));
    ASSERT_TRUE(resolution.primaryFailure);
    EXPECT_FALSE(resolution.primaryFailure->isTransient);
    EXPECT_EQ(resolution.primaryFailure->reason, "Deserialization failed: the file is empty");
    EXPECT_EQ(resolution.writeTarget, WriteTarget::recovery);
}

// A record both files created on their own: the working document keeps the recovery copy's values,
// with one value at its key.
TEST(MonthRecoveryTest, MergeResolvesRecordConflictsForTheRecoveryCopy) {
    // Both documents create their own map under this one identifier. Automerge keeps both maps as
    // conflicting values of the key after a plain merge, and that conflict is what the test is
    // about.
    const QUuid id = QUuid::createUuid();
    const SharedDocument primary = AutomergeDocument::create();
    const SharedDocument recovery = AutomergeDocument::create();
    AutomergeTimeRecord::create(primary, automerge::ROOT,
                                makeRecord(utc(2025, 3, 1, 12), std::nullopt, {}, id));
    // Start, end and images all differ from the primary's record, so the comparison at the end
    // shows whether any value of the other side got through.
    const TimeRecord recovered = makeRecord(utc(2025, 3, 1, 15), utc(2025, 3, 1, 16), {"a.jpg"}, id);
    AutomergeTimeRecord::create(recovery, automerge::ROOT, recovered);
    // A plain text at the root has to come through the merge too, without being taken for a
    // record.
    recovery->put(automerge::ROOT, "note", automerge::ScalarValue::str("not a record"));
    AutomergeDocument::commitNow(*primary);
    AutomergeDocument::commitNow(*recovery);

    // The first argument is merged into the second, so the results are read from primary.
    MonthRecovery::merge(recovery, primary);
    const std::string key = UuidText::format(id).toStdString();
    // get returns just the winning value and would hide a conflict that is still there. getAll
    // returns every value at the key, so a size of one shows that the conflict was resolved.
    EXPECT_EQ(primary->getAll(automerge::ROOT, key).size(), 1u);
    const automerge::ObjId map = primary->get(automerge::ROOT, key)->objId();
    EXPECT_EQ(AutomergeTimeRecord(primary, map, id).asTimeRecord(), recovered);
    EXPECT_EQ(primary->get(automerge::ROOT, "note")->scalar().asStr(), "not a record");
}

} // namespace
} // namespace quorva
