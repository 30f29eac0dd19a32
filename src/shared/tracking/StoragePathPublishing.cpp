/*
 * Forwards each publishing call to one writer in the storage code. The places fixed at
 * construction affect the path file alone, and errors from either writer reach the caller.
 */
#include "shared/tracking/StoragePathPublishing.h"

#include "shared/storage/StorageVersionMarker.h"

namespace quorva {

DefaultStoragePathPublisher::DefaultStoragePathPublisher(CLIConfigService::Places places)
    : m_places(std::move(places)) {}

void DefaultStoragePathPublisher::writeStoragePath(const QString& dataFolder) {
    CLIConfigService::writeStoragePath(dataFolder, m_places);
}

void DefaultStoragePathPublisher::writeVersionMarker(const QString& dataFolder) {
    StorageVersionMarker::writeCurrent(dataFolder);
}

} // namespace quorva
