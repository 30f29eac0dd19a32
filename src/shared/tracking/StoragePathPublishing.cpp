#include "shared/tracking/StoragePathPublishing.h"

#include "shared/storage/CLIConfigService.h"
#include "shared/storage/StorageVersionMarker.h"

namespace quorva {

DefaultStoragePathPublisher::DefaultStoragePathPublisher() : m_home(CLIConfigService::realHomeDirectory()) {}

DefaultStoragePathPublisher::DefaultStoragePathPublisher(std::optional<QString> home) : m_home(std::move(home)) {}

void DefaultStoragePathPublisher::writeStoragePath(const QString& dataFolder) {
    CLIConfigService::writeStoragePath(dataFolder, m_home);
}

void DefaultStoragePathPublisher::writeVersionMarker(const QString& dataFolder) {
    StorageVersionMarker::writeCurrent(dataFolder);
}

} // namespace quorva
