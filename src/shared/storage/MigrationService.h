#pragma once

#include "shared/storage/AutomergeStorageService.h"
#include "shared/storage/LocalFileStorageService.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorva {

// Copies the legacy JSON data of one folder into its automerge documents, after backing the folder
// up beside it ("Quorva-backup-<ISO 8601 time>"). Only tags and records that the automerge store
// does not hold yet are added: data already written there, possibly edited since, is never
// replaced or removed. Success is remembered in the settings under a key of the folder's path.
class MigrationService {
public:
    using ProgressHandler = std::function<void(const QString&)>;

    struct MigrationResult {
        qint64 tagsCount = 0;
        qint64 recordsCount = 0;
        qint64 imagesCount = 0;
        QStringList errors;
        double durationSeconds = 0;

        bool isComplete() const { return errors.isEmpty(); }
    };

    // Without settings, the user's standard settings. The time zone (tests) goes to both stores.
    explicit MigrationService(const QString& storagePath, std::shared_ptr<QSettings> settings = {},
                              const std::optional<QTimeZone>& timeZone = std::nullopt);

    const QString& storagePath() const { return m_storagePath; }

    // Nothing asks for a migration: the storage facade reads legacy data as long as it is not in
    // the automerge store.
    bool needsMigration() const { return false; }

    // Fails only when the backup cannot be made; then nothing has been written.
    MigrationResult migrate(const ProgressHandler& progressHandler = {});

    // Whether every legacy tag and record is in the automerge store. Load failures are thrown.
    bool verifyMigration();

    void resetMigrationState();
    bool isMarkedComplete() const;
    QString migrationCompleteKey() const;

    // The name of the backup folder for a moment: "Quorva-backup-2024-05-01T09:30:00Z".
    static QString backupFolderName(const QDateTime& instant);

private:
    void createBackup();
    qint64 migrateTags(QStringList& errors);
    std::pair<qint64, qint64> migrateRecords(QStringList& errors, const ProgressHandler& progressHandler);

    LocalFileStorageService m_legacy;
    AutomergeStorageService m_automerge;
    QString m_storagePath;
    std::shared_ptr<QSettings> m_settings;
    std::optional<QTimeZone> m_timeZone;
};

} // namespace quorva
