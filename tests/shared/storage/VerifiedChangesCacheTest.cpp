/*
 * Checks that hashes verified in one read of a month file can spare the next read that work
 * without ever vouching for other content. An entry is found by path and file stamp, then
 * MonthRecovery::resolve holds it against the document it reads. The tests follow an entry from
 * the save that leaves it, through files changed behind an unchanged stamp, to the encoded bytes
 * themselves. The fixture points XDG_CACHE_HOME at a temporary folder, so the default cache folder
 * used here is the test's own.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "StorageTestSupport.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/MonthRecovery.h"
#include "shared/storage/VerifiedChangesCache.h"

namespace quorva {
namespace {

using testing::idsOf;
using testing::makeRecord;
using testing::rewriteKeepingStamp;
using testing::sortedIds;
using testing::utc;

// Loads the bytes with no earlier hashes to lean on, which gives the expected value that cache
// entries are compared with. EXPECT_TRUE does not stop the test, so value_or keeps a failed load
// from reading an empty optional.
automerge::VerifiedChanges verifiedOf(const QByteArray& bytes) {
    std::optional<automerge::VerifiedChanges> verified;
    AutomergeDocument::load(bytes, nullptr, &verified);
    EXPECT_TRUE(verified);
    return verified.value_or(automerge::VerifiedChanges{});
}

// A small month document whose values are stored uncompressed, so that one can be edited in place.
QByteArray smallDocument(const char* comment) {
    const SharedDocument document = AutomergeDocument::create();
    document->put(automerge::ROOT, "comment", automerge::ScalarValue::str(comment));
    AutomergeDocument::commitNow(*document);
    const std::vector<std::uint8_t> bytes = document->saveNoCompress();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The checksum of the document chunk made right for the bytes it now holds.
QByteArray withFixedChecksum(QByteArray bytes) {
    // An Automerge chunk starts with four magic bytes and four checksum bytes. The checksum is the
    // start of the SHA-256 of what follows, hence the hash from offset 8 and the replacement at
    // offset 4.
    const QByteArray digest = QCryptographicHash::hash(bytes.mid(8), QCryptographicHash::Sha256);
    bytes.replace(4, 4, digest.left(4));
    return bytes;
}

class VerifiedChangesCacheTest : public testing::CacheHomeTest {};

TEST_F(VerifiedChangesCacheTest, EntriesLieBesideTheMonthSummariesOutsideTheDataFolder) {
    const std::optional<QString> cacheFolder = VerifiedChangesCache::defaultFolder();
    ASSERT_TRUE(cacheFolder);
    EXPECT_EQ(*cacheFolder, cacheHome.path() + QStringLiteral("/quorva/verified-changes"));
    const std::optional<QString> summaries = MonthSummaryCache::defaultFilePath(folder.path());
    ASSERT_TRUE(summaries);
    EXPECT_EQ(QFileInfo(*summaries).absolutePath(),
              cacheHome.path() + QStringLiteral("/quorva/month-summaries"));
    // The data folder may not hold the cache: the entries belong to this user's cache home, beside
    // the summaries.
    EXPECT_FALSE(cacheFolder->startsWith(folder.path()));
}

// What another command saved is taken by the next one for the file's stamp, and reads the same.
TEST_F(VerifiedChangesCacheTest, ASavedMonthIsRememberedForItsStampAndReadsTheSameThroughIt) {
    const TimeRecord finished = makeRecord(utc(2025, 3, 3, 12), utc(2025, 3, 3, 13));
    const TimeRecord running = makeRecord(utc(2025, 3, 4, 12));
    {
        // The writer is gone before the lookup below, so whatever is found has come from the cache
        // folder. Both records start in March 2025 in UTC, which puts them in the same month file.
        AutomergeStorageService writer(folder.path(), {}, QTimeZone::utc());
        writer.saveRecord(finished);
        writer.saveRecord(running);
    }
    const QString month = folder.filePath(QStringLiteral("records/2025/03.automerge"));
    const std::optional<FileStamp> stamp = StorageFiles::stamp(month);
    ASSERT_TRUE(stamp);
    const VerifiedChangesCache cache(VerifiedChangesCache::defaultFolder());
    const std::optional<automerge::VerifiedChanges> entry = cache.find(month, *stamp);
    ASSERT_TRUE(entry) << "the save left its hashes for the next command";
    // The remembered value must equal what a full load of the saved file verifies; a mere hit
    // would not show that it is right.
    EXPECT_EQ(*entry, verifiedOf(testing::readFile(month)));

    AutomergeStorageService reader(folder.path(), {}, QTimeZone::utc());
    // Only the second record was made without an end time.
    EXPECT_EQ(idsOf(reader.loadRunningRecords()), QList<QUuid>{running.id()});
    EXPECT_EQ(sortedIds(idsOf(reader.loadAllRecords())), sortedIds(idsOf({finished, running})));
}

// The stamp only finds an entry; the content decides. Each case leaves the file with the stamp the
// entry was taken for.
TEST_F(VerifiedChangesCacheTest, AFileWhoseStampMatchesButContentDoesNotIsRefusedOrVerifiedInFull) {
    struct Case {
        const char* label;
        QByteArray content;
        bool readable;
    };
    const QByteArray original = smallDocument("aaaa");
    const Case cases[] = {
        // Another document of the same size: read in full, with its own changes.
        {"other_document", smallDocument("bbbb"), true},
        // The same document with a value changed behind a valid checksum: its changes no longer
        // lead to its heads.
        {"changed_behind_checksum", withFixedChecksum(QByteArray(original).replace("aaaa", "aaab")), false},
        // A changed byte and the old checksum: refused before any hash is looked at.
        {"changed_byte", QByteArray(original).replace("aaaa", "aaac"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Size is part of the stamp. The replacement texts have four letters like "aaaa" so that
        // the rewritten file can keep it.
        ASSERT_EQ(c.content.size(), original.size());
        ASSERT_NE(c.content, original);
        const QString path = folder.filePath(QStringLiteral("%1.automerge").arg(QLatin1StringView(c.label)));
        const QString recovery =
            folder.filePath(QStringLiteral("%1.recovery.automerge").arg(QLatin1StringView(c.label)));
        testing::writeFile(path, original);
        // The cases share one cache folder but have a path each, so an entry from one case is not
        // found by another.
        VerifiedChangesCache cache(VerifiedChangesCache::defaultFolder());
        const MonthStamp stamp{StorageFiles::stamp(path), std::nullopt};
        // Nothing is cached for this path yet, so this read verifies the original in full and
        // leaves the entry that the next read will meet.
        ASSERT_TRUE(MonthRecovery::resolve(path, recovery, stamp, &cache).document);
        ASSERT_TRUE(cache.find(path, *stamp.primary)) << "the first read keeps what it verified";

        rewriteKeepingStamp(path, c.content);
        // An ASSERT inside the helper ends only the helper, not the test. Checking the stamp here
        // makes sure the stale entry really is the one that will be found.
        ASSERT_EQ(StorageFiles::stamp(path), stamp.primary);
        const MonthRecovery::Resolution resolution = MonthRecovery::resolve(path, recovery, stamp, &cache);
        // For the two damaged files the result still has a document, but new writes go to the
        // recovery file, so the damaged month is not written over.
        if (!c.readable) {
            EXPECT_FALSE(resolution.document == nullptr) << "an empty document takes the writes";
            ASSERT_TRUE(resolution.primaryFailure);
            EXPECT_EQ(resolution.writeTarget, MonthRecovery::WriteTarget::recovery);
            continue;
        }
        ASSERT_TRUE(resolution.document);
        EXPECT_FALSE(resolution.primaryFailure);
        EXPECT_EQ(resolution.document->get(automerge::ROOT, "comment")->scalar().asStr(), "bbbb");
        // The stale entry has to be replaced under the same stamp. If it stayed, later reads would
        // find the wrong hashes again and have to verify in full each time.
        EXPECT_EQ(cache.find(path, *stamp.primary), verifiedOf(c.content))
            << "the entry now holds what the full read verified";
    }
}

// Encodes one entry and decodes it with one thing wrong at a time. Each mismatch must give nothing
// at all, since a partly accepted entry would pass for verified hashes.
TEST_F(VerifiedChangesCacheTest, AnEntryServesOnlyItsOwnFileAndStampAndSurvivesNoDamage) {
    const QString path = folder.filePath(QStringLiteral("records/2025/03.automerge"));
    const FileStamp stamp{1'700'000'000'123'456'789, 4096, 77, 0};
    const automerge::VerifiedChanges verified = verifiedOf(smallDocument("aaaa"));
    const QByteArray bytes = VerifiedChangesCache::encode(path, stamp, verified);
    EXPECT_EQ(VerifiedChangesCache::decode(bytes, path, stamp), verified);

    // Each copy differs from the encoded stamp in one field, by one, so a decoder that left that
    // field out of its comparison would fail the matching case.
    FileStamp touched = stamp;
    touched.mtimeNanoseconds += 1;
    FileStamp replaced = stamp;
    replaced.inode += 1;
    FileStamp grown = stamp;
    grown.size += 1;
    QByteArray flipped = bytes;
    // XOR with 1 turns over a single bit near the end and leaves the length as it was.
    flipped[bytes.size() - 10] = char(flipped[bytes.size() - 10] ^ 1);
    QByteArray longer = bytes;
    // The 40 zero bytes go in before the last four, so the entry still ends as it did. A decoder
    // that looked only at the ending would miss them.
    longer.insert(bytes.size() - 4, QByteArray(40, '\0'));
    struct Case {
        const char* label;
        QByteArray bytes;
        QString path;
        FileStamp stamp;
    };
    for (const Case& c :
         {Case{"other_file", bytes, folder.filePath(QStringLiteral("records/2025/04.automerge")), stamp},
          Case{"modified", bytes, path, touched}, Case{"replaced", bytes, path, replaced},
          Case{"grown", bytes, path, grown}, Case{"flipped_bit", flipped, path, stamp},
          Case{"truncated", bytes.left(bytes.size() - 1), path, stamp},
          Case{"extra_bytes", longer, path, stamp}, Case{"empty", QByteArray(), path, stamp}}) {
        EXPECT_EQ(VerifiedChangesCache::decode(c.bytes, c.path, c.stamp), std::nullopt) << c.label;
    }
}

} // namespace
} // namespace quorva
