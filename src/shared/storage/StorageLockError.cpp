/*
 * Builds the exception for a folder write lock that could not be opened or taken. Each factory
 * fixes the kind, and the private constructor has the message composed once for what(), while the
 * kind, errno and path are also kept as they came, since equality compares those and not the text.
 */
#include "shared/storage/StorageLockError.h"

#include <cerrno>

namespace quorva {

namespace {

std::string describe(StorageLockError::Kind kind, int errorNumber, const QString& path) {
    // Every write takes the folder's lock first, so a folder that refuses all writes refuses the lock
    // file: the user is told of the folder, in words.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    // The folder wording is for openFailed alone: EROFS or EACCES from a failed lock falls through
    // to the text with the number.
    if (kind == StorageLockError::Kind::openFailed && errorNumber == EROFS)
        return QStringLiteral("The data folder %1 cannot be written: it is on a read-only disk, so nothing "
                              "was saved.")
            .arg(folder)
            .toStdString();
    if (kind == StorageLockError::Kind::openFailed && errorNumber == EACCES)
        return QStringLiteral("The data folder %1 cannot be written: Quorva has no permission to write in "
                              "it, so nothing was saved.")
            .arg(folder)
            .toStdString();
    // A lockFailed with errno 5 on /d/x reads "Could not acquire exclusive lock on /d/x: errno=5".
    const QString prefix = kind == StorageLockError::Kind::openFailed
                               ? QStringLiteral("Could not open lock file at ")
                               : QStringLiteral("Could not acquire exclusive lock on ");
    return (prefix + path + QStringLiteral(": errno=") + QString::number(errorNumber)).toStdString();
}

} // namespace

StorageLockError::StorageLockError(Kind kind, int errorNumber, const QString& path)
    : std::runtime_error(describe(kind, errorNumber, path)), m_kind(kind), m_errorNumber(errorNumber),
      m_path(path) {}

StorageLockError StorageLockError::openFailed(int errorNumber, const QString& path) {
    return StorageLockError(Kind::openFailed, errorNumber, path);
}

StorageLockError StorageLockError::lockFailed(int errorNumber, const QString& path) {
    return StorageLockError(Kind::lockFailed, errorNumber, path);
}

} // namespace quorva
