#pragma once

#include <QString>

#include <optional>

namespace quorva {

// The two writes that make a data folder known: the path file for the command-line tool and the
// storage version marker in the folder. Both may throw.
class StoragePathPublishing {
public:
    virtual ~StoragePathPublishing() = default;
    virtual void writeStoragePath(const QString& dataFolder) = 0;
    virtual void writeVersionMarker(const QString& dataFolder) = 0;
};

// Writes the path file under the real user's home folder (or the given one) and the marker.
class DefaultStoragePathPublisher : public StoragePathPublishing {
public:
    DefaultStoragePathPublisher();
    explicit DefaultStoragePathPublisher(std::optional<QString> home);

    void writeStoragePath(const QString& dataFolder) override;
    void writeVersionMarker(const QString& dataFolder) override;

private:
    std::optional<QString> m_home;
};

} // namespace quorva
