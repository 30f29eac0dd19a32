#pragma once

#include <QString>

#include <stdexcept>

namespace quorva {

// The folder write lock could not be opened or taken. The path is the lock file's full path and the
// number the errno read right after the failing call. A folder that cannot be written at all (a
// read-only disk, no permission) is told in words; other failures name the path and the number.
class StorageLockError : public std::runtime_error {
public:
    enum class Kind { openFailed, lockFailed };

    static StorageLockError openFailed(int errorNumber, const QString& path);
    static StorageLockError lockFailed(int errorNumber, const QString& path);

    Kind kind() const { return m_kind; }
    int errorNumber() const { return m_errorNumber; }
    const QString& path() const { return m_path; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

    friend bool operator==(const StorageLockError& a, const StorageLockError& b) {
        return a.m_kind == b.m_kind && a.m_errorNumber == b.m_errorNumber && a.m_path == b.m_path;
    }

private:
    StorageLockError(Kind kind, int errorNumber, const QString& path);

    Kind m_kind;
    int m_errorNumber;
    QString m_path;
};

} // namespace quorva
