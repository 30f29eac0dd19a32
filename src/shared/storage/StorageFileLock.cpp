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

int StorageFileLock::openLockFile(const QString& lockFile) {
    return ::open(lockFile.toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

StorageFileLock::Held::Held(const QString& folder) {
    // The folder is not made here: one gone since its writer looked (moved away, unmounted) must not
    // come back empty for the lock's sake.
    const QString lockFile = lockFilePath(folder);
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
