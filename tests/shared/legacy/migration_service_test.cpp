/*
 * Runs the migration from legacy JSON files to automerge documents inside one folder and checks
 * what it adds, reports and leaves alone. A run makes a backup beside the folder, then handles
 * tags, then records, and sets a completion mark in the settings if there were no errors. Items
 * whose id the automerge store already has are kept as they are there, which makes a repeated run
 * harmless to later edits. Results are read through newly opened stores, so the checks see what is
 * on disk.
 */
#include "shared/storage/MigrationService.h"

#include "legacy_test_support.h"
#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/LocalFileStorageService.h"

#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace legacytest;
using quorva::AutomergeStorageService;
using quorva::LocalFileStorageService;
using quorva::MigrationService;

namespace {

class Migration : public testing::Test {
protected:
    QTemporaryDir parent;
    // Only the parent exists at first; each test decides whether this folder does. Backups are
    // created next to it, inside the parent, so they are removed along with the temporary folder.
    QString folder = parent.path() + "/Quorva";
    // An ini file in the temporary folder keeps the completion mark out of the user's real
    // settings.
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(parent.path() + "/settings.ini", QSettings::IniFormat);
    QStringList progress;

    // Builds a new service each time over the same folder and settings, so whatever carries over
    // between two calls was stored, not held in memory.
    MigrationService service() { return MigrationService(folder, settings, QTimeZone::utc()); }
    // The handler captures this fixture and must not be used after the test has ended.
    MigrationService::ProgressHandler recorder() {
        return [this](const QString& text) { progress.append(text); };
    }
    QStringList backups() const { return QDir(parent.path()).entryList({"Quorva-backup-*"}, QDir::Dirs); }
    // Opens its own store on each call, so it sees the current files and not an earlier cache.
    // Gives nullopt if no record has the id.
    std::optional<TimeRecord> automergeRecord(const QUuid& id) const {
        AutomergeStorageService store(folder, {}, QTimeZone::utc());
        for (const TimeRecord& r : store.loadAllRecords()) {
            if (r.id() == id)
                return r;
        }
        return std::nullopt;
    }
};

const QUuid clientTagId = uuid("6F1C2D3E-0A1B-4C2D-8E3F-000000000001");
const QUuid adminTagId = uuid("6F1C2D3E-0A1B-4C2D-8E3F-000000000002");

} // namespace

// The app has already written to the automerge store of a folder that still holds legacy files:
// the migration adds what is missing and leaves everything else as it is.
TEST_F(Migration, AddsOnlyWhatTheAutomergeStoreLacksAfterABackup) {
    copyFixture(folder);
    AutomergeStorageService automerge(folder, {}, QTimeZone::utc());
    // Shares the review's id but has a different start, end and comment, so any overwrite by the
    // legacy version would show.
    TimeRecord edited = makeRecord(utc(2025, 3, 7, 14, 6), utc(2025, 3, 7, 16), {}, reviewId);
    edited.setComment(QString("edited in the app"));
    automerge.saveRecord(edited);
    const TimeRecord newer = makeRecord(utc(2025, 3, 21, 9));
    automerge.saveRecord(newer);
    const Tag renamed(clientTagId, "Client A (renamed)", "#000000", utc(2025, 1, 2, 9), false);
    const Tag appOnly(QUuid::createUuid(), "App only", "#111111", utc(2025, 2, 1, 9), false);
    automerge.saveTags({renamed, appOnly});

    MigrationService migration = service();
    const auto result = migration.migrate(recorder());

    // The total of 3 counts the legacy records looked at, not those added: review is already
    // present, so recordsCount is 2. In the same way one of the two legacy tags exists already and
    // tagsCount is 1.
    EXPECT_EQ(progress, (QStringList{"Creating backup...", "Migrating tags...", "Migrating records...",
                                     "Migrating record 1 of 3...", "Migration complete!"}));
    EXPECT_TRUE(result.isComplete()) << result.errors.join("; ").toStdString();
    EXPECT_EQ(result.tagsCount, 1);
    EXPECT_EQ(result.recordsCount, 2);
    EXPECT_EQ(result.imagesCount, 0);
    EXPECT_TRUE(migration.isMarkedComplete());
    EXPECT_TRUE(settings->value(migration.migrationCompleteKey()).toBool());

    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(readFile(parent.path() + "/" + backups()[0] + "/tags.json"), readFile(folder + "/tags.json"));
    EXPECT_TRUE(QFileInfo::exists(parent.path() + "/" + backups()[0] + "/records/2025/03/" + reviewImage));

    AutomergeStorageService after(folder, {}, QTimeZone::utc());
    QMap<QUuid, QString> names;
    for (const Tag& tag : after.loadTags())
        names.insert(tag.id(), tag.name());
    EXPECT_EQ(names.value(clientTagId), QString("Client A (renamed)"));
    EXPECT_EQ(names.value(appOnly.id()), QString("App only"));
    EXPECT_EQ(names.value(adminTagId), QString("Admin"));
    // Three names mean that the legacy "Client A" was matched by id to the renamed tag: renamed,
    // app only and admin.
    EXPECT_EQ(names.size(), 3);

    EXPECT_EQ(automergeRecord(reviewId)->comment(), QString("edited in the app"));
    EXPECT_EQ(automergeRecord(reviewId)->startTime(), utc(2025, 3, 7, 14, 6));
    EXPECT_TRUE(automergeRecord(newer.id()).has_value());
    EXPECT_EQ(automergeRecord(runningId)->tagId(), adminTagId);
    EXPECT_TRUE(automergeRecord(morningId).has_value());
    EXPECT_TRUE(migration.verifyMigration());
}

TEST_F(Migration, SecondRunAddsNothingAndRewritesNothing) {
    copyFixture(folder);
    ASSERT_TRUE(service().migrate().isComplete());
    // Backup names go down to whole seconds, so a second run within the same second would find its
    // backup folder already there and fail.
    for (const QString& backup : backups())
        QDir(parent.path() + "/" + backup).removeRecursively();
    const QByteArray tagsDocument = readFile(folder + "/tags.automerge");
    const QByteArray march = readFile(folder + "/records/2025/03.automerge");

    const auto result = service().migrate();
    EXPECT_TRUE(result.isComplete());
    EXPECT_EQ(result.tagsCount, 0);
    EXPECT_EQ(result.recordsCount, 0);
    // Zero counts alone would not reveal a document saved again with different bytes, so the files
    // are compared as well.
    EXPECT_EQ(readFile(folder + "/tags.automerge"), tagsDocument);
    EXPECT_EQ(readFile(folder + "/records/2025/03.automerge"), march);
}

TEST_F(Migration, ProgressIsReportedEveryFiftyRecords) {
    LocalFileStorageService legacy(folder, QTimeZone::utc());
    const QDateTime start = utc(2025, 3, 1);
    // Hourly starts give each record its own second and thus its own file name. The last, i = 119,
    // starts on 5 March at 23:00, so all of them fall into one month.
    for (int i = 0; i < 120; ++i)
        legacy.saveRecord(TimeRecord(QUuid::createUuid(), start.addSecs(i * 3600),
                                     start.addSecs(i * 3600 + 60), std::nullopt, std::nullopt, {}, {}));
    const auto result = service().migrate(recorder());
    EXPECT_EQ(result.recordsCount, 120);
    QStringList recordTexts;
    std::copy_if(progress.begin(), progress.end(), std::back_inserter(recordTexts),
                 [](const QString& text) { return text.startsWith("Migrating record "); });
    // A text is sent for the first record and then after each further 50: zero-based positions 0,
    // 50 and 100 are reported as 1, 51 and 101.
    EXPECT_EQ(recordTexts, (QStringList{"Migrating record 1 of 120...", "Migrating record 51 of 120...",
                                        "Migrating record 101 of 120..."}));
    AutomergeStorageService store(folder, {}, QTimeZone::utc());
    EXPECT_EQ(store.loadAllRecords().size(), 120);
}

TEST_F(Migration, ProblemsAreCountedAndTheMarkIsNotWritten) {
    copyFixture(folder);
    // A month document that cannot be read: records missing from what can be read may be in it.
    QDir().mkpath(folder + "/records/2025/02.automerge");
    MigrationService migration = service();
    const auto result = migration.migrate(recorder());
    // The unreadable month gives a single error for the whole record step, not one for each
    // record.
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].startsWith("Records load: ")) << result.errors[0].toStdString();
    EXPECT_FALSE(result.isComplete());
    EXPECT_EQ(progress.last(), QString("Migration completed with 1 errors"));
    EXPECT_FALSE(migration.isMarkedComplete());
    // The morning record belongs to March, whose document is not the broken one, yet it is not
    // added: while one month cannot be read, no missing record can be told from one hidden there.
    EXPECT_FALSE(automergeRecord(morningId).has_value());
}

TEST_F(Migration, BackupThatCannotBeMadeStopsEverything) {
    copyFixture(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Occupies the backup names of the current second and the next two, so the migration still
    // meets a taken name if the clock moves on before it starts.
    for (int s = 0; s < 3; ++s)
        QDir().mkpath(parent.path() + "/" + MigrationService::backupFolderName(now.addSecs(s)));
    EXPECT_THROW(service().migrate(recorder()), std::system_error);
    // Progress ends with the backup text and neither automerge document exists, so nothing is
    // converted without a backup.
    EXPECT_EQ(progress, QStringList{"Creating backup..."});
    EXPECT_FALSE(QFileInfo::exists(folder + "/tags.automerge"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/records/2025/03.automerge"));
}

TEST_F(Migration, MissingFolderNeedsNoBackup) {
    MigrationService migration = service();
    const auto result = migration.migrate();
    EXPECT_TRUE(result.isComplete());
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_TRUE(migration.isMarkedComplete());
    // Clearing the mark does not bring the migration back here: with no legacy folder there is
    // nothing to migrate, so needsMigration stays false.
    migration.resetMigrationState();
    EXPECT_FALSE(migration.isMarkedComplete());
    EXPECT_FALSE(migration.needsMigration());
}

// The key has to be the same for every service on a folder, or a finished migration would be
// forgotten, and different for another folder, or one folder's mark would cover both.
TEST_F(Migration, MarkKeyIsStablePerFolder) {
    const QString key = MigrationService(folder, settings).migrationCompleteKey();
    EXPECT_TRUE(key.startsWith("automerge_migration_complete_v1_"));
    EXPECT_EQ(MigrationService(folder, settings).migrationCompleteKey(), key);
    EXPECT_NE(MigrationService(folder + "2", settings).migrationCompleteKey(), key);
    EXPECT_EQ(MigrationService::backupFolderName(utc(2024, 5, 1, 9, 30)),
              QString("Quorva-backup-2024-05-01T09:30:00Z"));
}
