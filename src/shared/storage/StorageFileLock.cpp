#include "shared/storage/StorageFileLock.h"

#include "shared/storage/StorageFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorva {

QString StorageFileLock::lockFilePath(const QString& folder) {
    return StorageFiles::join(folder, QString::fromLatin1(filename));
}

void StorageFileLock::ensureParentExists(const QString& lockFile) {
    const qsizetype slash = lockFile.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        StorageFiles::ensureDirectoryExists(lockFile.left(slash));
}

int StorageFileLock::openLockFile(const QString& lockFile) {
    return ::open(lockFile.toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

StorageFileLock::Held::Held(const QString& folder) {
    const QString lockFile = lockFilePath(folder);
    ensureParentExists(lockFile);
    m_fd = openLockFile(lockFile);
    if (m_fd < 0)
        throw StorageLockError::openFailed(errno, lockFile);
    if (::flock(m_fd, LOCK_EX) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw StorageLockError::lockFailed(error, lockFile);
    }
}

StorageFileLock::Held::~Held() {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

bool StorageFileLock::isLockFree(const QString& folder) {
    const QString lockFile = lockFilePath(folder);
    try {
        ensureParentExists(lockFile);
    } catch (const std::exception&) {
        return false;
    }
    const int fd = openLockFile(lockFile);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return true;
}

} // namespace quorva
