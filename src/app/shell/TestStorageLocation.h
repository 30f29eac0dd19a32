#pragma once

#include "shared/tracking/StorageLocationManagerProtocol.h"

namespace quorva {

// The data folder of a launch with --test-storage=DIR: that folder, already chosen, nothing
// remembered and no path file published, so test runs leave the user's choice alone.
class TestStorageLocation : public StorageLocationManagerProtocol {
public:
    explicit TestStorageLocation(QString folder);

    // The folder of a "--test-storage=DIR" argument, if there is one.
    static std::optional<QString> folderFromArguments(const QStringList& arguments);

    std::optional<QString> currentURL() const override { return m_folder; }
    bool hasSelectedLocation() const override { return true; }
    QString storageURL() const override { return m_folder; }
    void saveBookmark(const QString& folder) override;
    QString restoreBookmark() override { return m_folder; }
    void useDefaultLocation() override {}
    bool isCurrentLocationAccessible() const override;

private:
    QString m_folder;
};

} // namespace quorva
