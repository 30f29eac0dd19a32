/*
 * Runs the tag list of an AutomergeStorageService against a real tags.automerge in a temporary
 * folder. Tests save, load or mutate through the store, then look at the file's bytes or read it
 * through a second service, so that a result held only in memory cannot pass for a stored one.
 * Several first put a file of their own at the path: foreign keys, no bytes, a link to itself, a
 * link to a month. The rule behind those and the failing writes is that a tags file the store
 * cannot use, or a save that fails, leaves what was on disk as it was.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "StorageTestSupport.h"
#include "shared/automerge/AutomergeProperty.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/utilities/UuidText.h"

namespace quorva {
namespace {

using testing::makeTag;
using testing::utc;

class TagsDocumentTest : public ::testing::Test {
protected:
    // Members are built in the order written: the path and the store both take the folder's name,
    // so the folder must come first. It is also destroyed last, after the store that works in it.
    QTemporaryDir folder;
    QString tagsPath = folder.filePath("tags.automerge");
    AutomergeStorageService store{folder.path()};

    static QStringList namesOf(const QList<Tag>& tags) {
        QStringList names;
        for (const Tag& tag : tags)
            names.append(tag.name());
        return names;
    }
};

// Loading must not create the file, but saving an empty list must: the result is a valid document
// with no keys at its root, not a file of zero bytes, which would be refused as unreadable.
TEST_F(TagsDocumentTest, NoFileReadsEmptyAndAnEmptySaveCreatesIt) {
    EXPECT_TRUE(store.loadTags().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tagsPath));
    store.saveTags({});
    ASSERT_TRUE(QFileInfo(tagsPath).isFile());
    EXPECT_TRUE(AutomergeDocument::load(testing::readFile(tagsPath))->keys(automerge::ROOT).empty());
}

// The second save leaves Home out, and that removes it: the list passed in is the whole new state,
// not an addition.
TEST_F(TagsDocumentTest, SaveReplacesTheListAndKeepsCreationTimes) {
    Tag work = makeTag("Work");
    const Tag home = makeTag("Home");
    store.saveTags({work, home});
    work.setName("Office");
    // Same id as the stored tag but created in 2030. The name and the last flag are taken from
    // this copy, while the creation time read back is still the one from the first save.
    const Tag laterCreated(work.id(), "Office", work.color(), utc(2030, 1, 1, 12), true);
    store.saveTags({laterCreated});

    const QList<Tag> read = AutomergeStorageService(folder.path()).loadTags();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0], Tag(work.id(), "Office", work.color(), work.createdAt(), true));
}

TEST_F(TagsDocumentTest, ForeignKeysGoAtTheNextWriteAndLowerCaseKeysAreRead) {
    const Tag tag = makeTag("Work");
    const SharedDocument document = AutomergeDocument::create();
    // The root maps a tag's id, as text, to a map of its fields. Here the key is in lower case and
    // only a name is filled in, so the reader has to accept the other case and supply the missing
    // fields.
    const automerge::ObjId map = document->putObject(
        automerge::ROOT, UuidText::format(tag.id()).toLower().toStdString(), automerge::ObjType::Map);
    document->put(map, "name", automerge::ScalarValue::str("Work"));
    document->put(automerge::ROOT, "settings", automerge::ScalarValue::str("x"));
    AutomergeDocument::commitNow(*document);
    testing::writeFile(tagsPath, AutomergeDocument::save(*document));

    const QList<Tag> read = store.loadTags();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].id(), tag.id());
    // No colour was written to the document, so this is the reader's default.
    EXPECT_EQ(read[0].color(), "#808080");

    // The same tag twice must end as one entry. The single key left is the one UuidText::format
    // gives, so both the lower-case spelling and the unrelated settings key are gone after this
    // write.
    store.saveTags({tag, tag});
    EXPECT_EQ(AutomergeDocument::load(testing::readFile(tagsPath))->keys(automerge::ROOT),
              std::vector<std::string>{UuidText::format(tag.id()).toStdString()});
}

TEST_F(TagsDocumentTest, FailingTransformStoresNothing) {
    store.saveTags({makeTag("Work")});
    const QByteArray before = testing::readFile(tagsPath);
    // The exception passes through mutateTags with its own type, and the file keeps its bytes
    // because there was no new list to store.
    EXPECT_THROW(store.mutateTags([](const QList<Tag>&) -> QList<Tag> { throw std::domain_error("no"); }),
                 std::domain_error);
    EXPECT_EQ(testing::readFile(tagsPath), before);
    EXPECT_EQ(namesOf(store.loadTags()), QStringList{"Work"});
}

TEST_F(TagsDocumentTest, EmptyTagsFileIsUnreadableAndLeftAlone) {
    testing::writeFile(tagsPath, QByteArray());
    // The first pass loads and the second saves; both must fail with the same kind and reason. A
    // save that took the empty file for a missing one would write a new list over it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                store.loadTags();
            else
                store.saveTags({makeTag("Work")});
            FAIL() << "empty tags file used";
        } catch (const AutomergeStorageError& error) {
            EXPECT_EQ(error.kind(), AutomergeStorageError::Kind::tagsFileUnreadable);
            EXPECT_EQ(error.reason(), "Deserialization failed: the file is empty");
        }
    }
    EXPECT_EQ(QFileInfo(tagsPath).size(), 0);
    const QList<UnreadableStorageFile> report = store.unreadableFiles();
    ASSERT_EQ(report.size(), 1);
    EXPECT_EQ(report[0].kind, UnreadableStorageFile::Kind::tags);
    EXPECT_FALSE(report[0].isTransient);

    // Once the file is gone the path counts as having no tags, and the load that finds this also
    // clears the earlier report. Without that, a repaired folder would go on being reported.
    QFile::remove(tagsPath);
    EXPECT_TRUE(store.loadTags().isEmpty());
    EXPECT_TRUE(store.unreadableFiles().isEmpty());
}

// A tags file whose attributes cannot be read is not a missing file: treating it as one would replace
// every tag by the next write.
TEST_F(TagsDocumentTest, UnexaminableTagsFileIsNeverOverwritten) {
    // A link that points to itself cannot be followed, so examining its target fails with an error
    // other than "no such file". The failure is reported as transient, unlike the empty file's.
    ASSERT_EQ(::symlink(tagsPath.toUtf8().constData(), tagsPath.toUtf8().constData()), 0);
    EXPECT_THROW(store.loadTags(), AutomergeStorageError);
    EXPECT_THROW(store.saveTags({makeTag("Work")}), AutomergeStorageError);
    // A transform that changes nothing must fail too: the current list has to be read before it
    // can be passed on.
    EXPECT_THROW(store.mutateTags([](const QList<Tag>& tags) { return tags; }), AutomergeStorageError);
    struct stat info;
    // lstat looks at the link itself, where stat would follow it and fail. It shows that no write
    // put a regular file in the link's place.
    ASSERT_EQ(::lstat(tagsPath.toUtf8().constData(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    const QList<UnreadableStorageFile> report = store.unreadableFiles();
    ASSERT_EQ(report.size(), 1);
    EXPECT_TRUE(report[0].isTransient);
}

// A tags file that is a link to a month's file: tags written through it would replace the month.
TEST_F(TagsDocumentTest, TagsFileThatLinksToAMonthsFileIsNeitherReadNorWritten) {
    const QString month = folder.filePath("records/2026/12.automerge");
    testing::writeMonthDocument(month, {testing::makeRecord(utc(2026, 12, 3, 9))});
    const QByteArray monthBytes = testing::readFile(month);
    // The target is relative and is resolved from the folder that holds the link. The reported
    // reason repeats it in this form.
    ASSERT_EQ(::symlink("records/2026/12.automerge", tagsPath.toUtf8().constData()), 0);
    EXPECT_THROW(store.loadTags(), AutomergeStorageError);
    EXPECT_THROW(store.saveTags({makeTag("Work")}), AutomergeStorageError);
    EXPECT_EQ(testing::readFile(month), monthBytes);
    EXPECT_TRUE(QFileInfo(tagsPath).isSymLink());
    const QList<UnreadableStorageFile> report = store.unreadableFiles();
    ASSERT_EQ(report.size(), 1);
    EXPECT_EQ(report[0].kind, UnreadableStorageFile::Kind::tags);
    EXPECT_FALSE(report[0].isTransient);
    EXPECT_TRUE(report[0].reason.startsWith("The file is a link to records/2026/12.automerge"))
        << report[0].reason.toStdString();
}

// A rename that could not be saved must not show as done.
TEST_F(TagsDocumentTest, FailedWriteIsNotReadBack) {
    Tag tag = makeTag("Work");
    store.saveTags({tag});
    const QByteArray before = testing::readFile(tagsPath);
    tag.setName("Renamed, with a name long enough to grow the file past the limit");
    {
        // Leaves 8 bytes of room above the present size, while the new name is 60 characters
        // longer than "Work". The limit holds for the whole process, so the block ends it before
        // the checks below.
        const testing::FileSizeLimit limit(before.size() + 8);
        EXPECT_THROW(store.saveTags({tag}), std::system_error);
        EXPECT_THROW(store.mutateTags([&](const QList<Tag>&) { return QList<Tag>{tag}; }), std::system_error);
    }
    EXPECT_EQ(testing::readFile(tagsPath), before);
    // The same store that failed is asked, so a renamed list kept in its memory after the failed
    // save would show here.
    EXPECT_EQ(namesOf(store.loadTags()), QStringList{"Work"});
}

// Each service adds 20 tags, one per call, to the same file. If a call worked from a list read
// before the other's last write, its own write would drop that tag and fewer than 40 would remain.
TEST_F(TagsDocumentTest, ConcurrentMutationsFromTwoStoresBothLand) {
    AutomergeStorageService other(folder.path());
    const auto addMany = [](AutomergeStorageService& target, const QString& prefix) {
        // The tag is appended to the list handed to the transform, not to one loaded earlier, so
        // it builds on what the store passes in at that moment.
        for (int i = 0; i < 20; ++i)
            target.mutateTags([&](QList<Tag> tags) {
                tags.append(makeTag(prefix + QString::number(i)));
                return tags;
            });
    };
    std::thread first([&] { addMany(store, "a"); });
    addMany(other, "b");
    // The thread uses local objects by reference and must end before the final read, or the count
    // could be taken too early.
    first.join();
    const QStringList names = namesOf(AutomergeStorageService(folder.path()).loadTags());
    EXPECT_EQ(names.size(), 40);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(names.contains("a" + QString::number(i)));
        EXPECT_TRUE(names.contains("b" + QString::number(i)));
    }
}

} // namespace
} // namespace quorva
