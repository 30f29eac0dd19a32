#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStringList>

#include <memory>

#include "shared/tracking/StorageLocationManagerProtocol.h"
#include "shared/tracking/StoragePathPublishing.h"

namespace quorva {

// Remembers the data folder the user chose ("storageLocationBookmark" holds its path) or answers
// with the default folder, "Quorva" in the documents folder. Whenever the folder is settled (at
// construction, after each choice) it is published: the storage version marker, which also creates
// the folder, then (only once the folder exists, and not in a sandboxed process) the path file for
// the command-line tool. Until a choice is made, a default folder that is not there yet is left
// uncreated: the user may still choose another. Main thread only.
class StorageLocationManager : public QObject, public StorageLocationManagerProtocol {
    Q_OBJECT
    Q_PROPERTY(bool hasSelectedLocation READ hasSelectedLocation NOTIFY hasSelectedLocationChanged)
    Q_PROPERTY(QString storageURL READ storageURL NOTIFY currentURLChanged)

public:
    static const QString bookmarkKey;            // "storageLocationBookmark"
    static const QString hasSelectedLocationKey; // "hasSelectedStorageLocation"
    static const QString sandboxVariable;        // "APP_SANDBOX_CONTAINER_ID"

    // The documents folder is the platform's unless given.
    StorageLocationManager(std::shared_ptr<QSettings> userDefaults, const QStringList& launchArguments,
                           const QProcessEnvironment& environment,
                           std::shared_ptr<StoragePathPublishing> publisher,
                           const QString& documentsFolder = {});

    // The process-wide instance, on the standard settings, created on first use.
    static StorageLocationManager& shared();

    std::optional<QString> currentURL() const override { return m_currentURL; }
    bool hasSelectedLocation() const override { return m_hasSelectedLocation; }
    QString storageURL() const override;
    QString defaultStorageURL() const override;
    bool isSandboxed() const { return m_isSandboxed; }
    // The folder whose access is open, if any: at most one at a time.
    std::optional<QString> accessedFolder() const;
    // The chosen folder that could not be used (missing, not a folder, ...), at this start or an
    // earlier one, so that the default folder serves instead; nothing when the choice is in force,
    // none was made or the default was chosen since.
    std::optional<QString> unusableChosenFolder() const override { return m_unusableChosenFolder; }

    void saveBookmark(const QString& folder) override;
    QString restoreBookmark() override;
    // Throws StorageLocationError when the default folder cannot be made or written to.
    void useDefaultLocation() override;
    bool isCurrentLocationAccessible() const override;

signals:
    void currentURLChanged();
    void hasSelectedLocationChanged();

private:
    void setCurrentURL(const std::optional<QString>& url);
    void setHasSelectedLocation(bool selected);
    void publishResolvedStoragePath();
    void stopAccessingSecurityScopedResource();
    // Stands in for the platform's folder access grant: the folder must exist and be a folder.
    static bool startAccessing(const QString& folder);

    std::shared_ptr<QSettings> m_defaults;
    std::shared_ptr<StoragePathPublishing> m_publisher;
    QString m_documentsFolder;
    bool m_isSandboxed = false;
    std::optional<QString> m_currentURL;
    bool m_hasSelectedLocation = false;
    bool m_isAccessingSecurityScopedResource = false;
    std::optional<QString> m_unusableChosenFolder;
};

} // namespace quorva
