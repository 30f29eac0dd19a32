#include "shared/storage/StorageLockError.h"

namespace quorva {

namespace {

std::string describe(StorageLockError::Kind kind, int errorNumber, const QString& path) {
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
