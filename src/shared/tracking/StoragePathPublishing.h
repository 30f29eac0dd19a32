#pragma once

#include "shared/storage/CLIConfigService.h"

#include <QString>

namespace quorva {

// The two writes that make a data folder known: the path file for the command-line tool and the
// storage version marker in the folder. Both may throw.
class StoragePathPublishing {
public:
    virtual ~StoragePathPublishing() = default;
    virtual void writeStoragePath(const QString& dataFolder) = 0;
    virtual void writeVersionMarker(const QString& dataFolder) = 0;
};

// Writes the path file in the user's data folder (or the given places) and the marker.
class DefaultStoragePathPublisher : public StoragePathPublishing {
public:
    explicit DefaultStoragePathPublisher(
        CLIConfigService::Places places = CLIConfigService::Places::standard());

    void writeStoragePath(const QString& dataFolder) override;
    void writeVersionMarker(const QString& dataFolder) override;

private:
    CLIConfigService::Places m_places;
};

} // namespace quorva
