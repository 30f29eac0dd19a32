#pragma once

#include <QString>

#include <optional>

namespace quorva {

// Where the data folder is, and the choices that change it.
class StorageLocationManagerProtocol {
public:
    virtual ~StorageLocationManagerProtocol() = default;

    // The chosen folder; absent while the default folder is in use.
    virtual std::optional<QString> currentURL() const = 0;
    virtual bool hasSelectedLocation() const = 0;
    // The data folder in use, always present.
    virtual QString storageURL() const = 0;
    // The folder used when none is chosen.
    virtual QString defaultStorageURL() const { return storageURL(); }
    // Throws StorageLocationError.
    virtual void saveBookmark(const QString& folder) = 0;
    virtual QString restoreBookmark() = 0;
    // Throws StorageLocationError.
    virtual void useDefaultLocation() = 0;
    virtual bool isCurrentLocationAccessible() const = 0;
    // The folder the user chose that could not be used at start-up (an unmounted disk, a moved or
    // deleted folder), while the default folder stands in for it.
    virtual std::optional<QString> unusableChosenFolder() const { return std::nullopt; }
};

} // namespace quorva
