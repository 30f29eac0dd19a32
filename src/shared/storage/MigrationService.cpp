/*
 * Runs a one-way copy from the legacy JSON store to the automerge store, with both opened on the
 * same folder. A run goes in a fixed order: backup, tags, records, then the completion mark in the
 * settings. The tag and record steps match by id against what the target already holds, and they
 * collect failures as text in one shared error list instead of throwing, so one failed step
 * doesn't stop the next. An empty list at the end is what sets the mark. Running again is possible
 * at any time, as the mark is not consulted before copying.
 */
#include "shared/storage/MigrationService.h"
#include "shared/storage/FileStorageError.h"

#include "shared/storage/StorageFiles.h"
#include "shared/storage/UnreadableStorageFile.h"
#include "shared/utilities/Iso8601Date.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

#include <QElapsedTimer>
#include <QSet>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quorva {

namespace {

// FNV-1a over the path's UTF-8 bytes: the same value for the same path in every run, unlike
// qHash, which is seeded per process.
qint64 stablePathHash(const QString& path) {
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : path.toUtf8()) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would change the upper bits of the hash.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return static_cast<qint64>(hash);
}

// Works on the text alone, without asking the file system: "/a/b/" gives "/a", "/b" gives "/", and
// a bare "b" gives ".". Trailing slashes go first, otherwise "/a/b/" would give "/a/b" and the
// backup would land inside the folder being copied.
QString parentFolder(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

// Calling an empty std::function throws std::bad_function_call, so a missing handler is skipped
// here once for all callers.
void report(const MigrationService::ProgressHandler& progressHandler, const QString& text) {
    if (progressHandler)
        progressHandler(text);
}

} // namespace

MigrationService::MigrationService(const QString& storagePath, std::shared_ptr<QSettings> settings,
                                   const std::optional<QTimeZone>& timeZone)
    : m_legacy(storagePath, timeZone.value_or(QTimeZone::systemTimeZone())),
      m_automerge(storagePath, {}, timeZone), m_storagePath(storagePath),
      m_settings(settings ? std::move(settings) : std::make_shared<QSettings>()), m_timeZone(timeZone) {}

// The hash is taken of the path as given, so another spelling of the same folder, such as one with
// a trailing slash, has its own mark. The number may be negative because the hash is cast to a
// signed type.
QString MigrationService::migrationCompleteKey() const {
    return QStringLiteral("automerge_migration_complete_v1_") +
           QString::number(stablePathHash(m_storagePath));
}

QString MigrationService::backupFolderName(const QDateTime& instant) {
    return QStringLiteral("Quorva-backup-") + Iso8601Date::format(instant);
}

bool MigrationService::isMarkedComplete() const {
    return m_settings->value(migrationCompleteKey(), false).toBool();
}

// Removes only the mark; the documents already written stay, and a later run still adds just what
// is missing.
void MigrationService::resetMigrationState() {
    m_settings->remove(migrationCompleteKey());
    m_settings->sync();
}

void MigrationService::createBackup() {
    const QString backup =
        StorageFiles::join(parentFolder(m_storagePath), backupFolderName(QDateTime::currentDateTimeUtc()));
    // A folder that does not exist yet has nothing to back up, which is no failure.
    if (!StorageFiles::itemExists(m_storagePath))
        return;
    // An existing item of that name is refused, so that an earlier backup is never merged with
    // this one.
    if (StorageFiles::itemExists(backup))
        throw std::system_error(EEXIST, std::generic_category(),
                                ("Cannot create backup " + backup).toStdString());
    std::error_code error;
    // Symbolic links are copied as links, not followed, so data they point to outside the folder
    // is not duplicated.
    std::filesystem::copy(
        m_storagePath.toStdString(), backup.toStdString(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
    if (error)
        throw std::filesystem::filesystem_error("Cannot create backup", m_storagePath.toStdString(),
                                                backup.toStdString(), error);
    qCInfo(AppLogger::storage(), "Backup created at %s", qUtf8Printable(backup));
}

qint64 MigrationService::migrateTags(QStringList& errors) {
    try {
        const QList<Tag> legacyTags = m_legacy.loadTags();
        if (legacyTags.isEmpty())
            return 0;
        QSet<QUuid> stored;
        for (const Tag& tag : m_automerge.loadTags())
            stored.insert(tag.id());
        bool anyMissing = false;
        for (const Tag& tag : legacyTags)
            anyMissing = anyMissing || !stored.contains(tag.id());
        // A repeated run ends here without entering mutateTags.
        if (!anyMissing)
            return 0;

        // Decided again under the write lock, on the tags as they are on disk at that moment.
        qint64 added = 0;
        m_automerge.mutateTags([&](const QList<Tag>& current) {
            QList<Tag> result = current;
            QSet<QUuid> ids;
            for (const Tag& tag : current)
                ids.insert(tag.id());
            // Starts again on each call of the transform, so that only the tags of the last call
            // are counted.
            added = 0;
            for (const Tag& tag : legacyTags) {
                if (ids.contains(tag.id()))
                    continue;
                // Also drops repeats within the legacy list: with A stored and A, B, B in the
                // legacy data, one B is appended and the count is 1.
                ids.insert(tag.id());
                result.append(tag);
                ++added;
            }
            return result;
        });
        return added;
    } catch (const std::exception& error) {
        errors.append(QStringLiteral("Tags: ") + describe(error));
        return 0;
    }
}

std::pair<qint64, qint64> MigrationService::migrateRecords(QStringList& errors,
                                                           const ProgressHandler& progressHandler) {
    QList<TimeRecord> records;
    QSet<QUuid> stored;
    try {
        records = m_legacy.loadAllRecords();
        for (const TimeRecord& record : m_automerge.loadAllRecords())
            stored.insert(record.id());
    } catch (const std::exception& error) {
        errors.append(QStringLiteral("Records load: ") + describe(error));
        return {0, 0};
    }
    // A record missing from what could be read may well be in a month that cannot be read; writing
    // the legacy copy would then put an old version beside the newer one.
    const QStringList hiddenMonths =
        UnreadableStorageFile::monthsWithHiddenRecords(m_automerge.unreadableFiles());
    // One hidden month stops the copy of all records, not just those of that month. The added
    // error also keeps migrate from setting the completion mark.
    if (!hiddenMonths.isEmpty()) {
        errors.append(QStringLiteral("Records load: the months %1 cannot be read; no record was copied")
                          .arg(hiddenMonths.join(QStringLiteral(", "))));
        return {0, 0};
    }

    qint64 written = 0;
    qint64 images = 0;
    for (qsizetype position = 0; position < records.size(); ++position) {
        const TimeRecord& record = records[position];
        // Reported before the check for stored records, so skipped ones count as progress too: 120
        // records give messages at 1, 51 and 101.
        if (position % 50 == 0)
            report(progressHandler,
                   QStringLiteral("Migrating record %1 of %2...").arg(position + 1).arg(records.size()));
        if (stored.contains(record.id()))
            continue;
        // Caught per record, so one that cannot be saved costs only itself and is named in the
        // errors.
        try {
            m_automerge.saveRecord(record);
            // Noted only after the save succeeded: a second legacy record with the same id is then
            // skipped, but is still tried if the first one failed.
            stored.insert(record.id());
            ++written;
            // Counts the images the record lists; this loop handles no image data itself.
            images += record.images().size();
        } catch (const std::exception& error) {
            errors.append(
                QStringLiteral("Record %1: %2").arg(UuidText::format(record.id()), describe(error)));
        }
    }
    return {written, images};
}

MigrationService::MigrationResult MigrationService::migrate(const ProgressHandler& progressHandler) {
    QElapsedTimer clock;
    clock.start();
    MigrationResult result;

    report(progressHandler, QStringLiteral("Creating backup..."));
    // Outside any try block, so a failed backup leaves migrate as an exception before either store
    // is written to.
    createBackup();

    report(progressHandler, QStringLiteral("Migrating tags..."));
    result.tagsCount = migrateTags(result.errors);

    report(progressHandler, QStringLiteral("Migrating records..."));
    std::tie(result.recordsCount, result.imagesCount) = migrateRecords(result.errors, progressHandler);

    if (!result.errors.isEmpty()) {
        report(progressHandler,
               QStringLiteral("Migration completed with %1 errors").arg(result.errors.size()));
    } else {
        // Set only by a run without errors. A run with errors leaves the mark as it was, including
        // one set earlier.
        m_settings->setValue(migrationCompleteKey(), true);
        m_settings->sync();
        report(progressHandler, QStringLiteral("Migration complete!"));
    }
    result.durationSeconds = double(clock.nsecsElapsed()) / 1e9;
    qCInfo(AppLogger::storage(), "Migration: %ld tags, %ld records, %ld images in %fs",
           long(result.tagsCount), long(result.recordsCount), long(result.imagesCount),
           result.durationSeconds);
    return result;
}

// Compares ids only: a record edited since the copy still passes, extra automerge entries don't
// matter, and an empty legacy store gives true.
bool MigrationService::verifyMigration() {
    const QList<Tag> legacyTags = m_legacy.loadTags();
    const QList<TimeRecord> legacyRecords = m_legacy.loadAllRecords();
    const QList<Tag> tags = m_automerge.loadTags();
    const QList<TimeRecord> records = m_automerge.loadAllRecords();
    QSet<QUuid> tagIds;
    for (const Tag& tag : tags)
        tagIds.insert(tag.id());
    QSet<QUuid> recordIds;
    for (const TimeRecord& record : records)
        recordIds.insert(record.id());
    for (const Tag& tag : legacyTags) {
        if (!tagIds.contains(tag.id()))
            return false;
    }
    for (const TimeRecord& record : legacyRecords) {
        if (!recordIds.contains(record.id()))
            return false;
    }
    return true;
}

} // namespace quorva
