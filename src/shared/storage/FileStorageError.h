#pragma once

#include <QString>

#include <stdexcept>

namespace quorva {

// An exception's own text, for messages and logs.
QString describe(const std::exception& error);

// The file errors of the storage contract. Each carries its user-facing message as what(): a fixed
// prefix followed by a path, a file name or the wrapped error's description.
class FileStorageError : public std::runtime_error {
public:
    enum class Kind {
        directoryCreationFailed,
        fileWriteFailed,
        fileReadFailed,
        fileNotFound,
        decodingFailed,
        encodingFailed,
        imageWriteFailed,
        imageNotFound,
    };

    static FileStorageError directoryCreationFailed(const std::exception& underlying);
    static FileStorageError fileWriteFailed(const std::exception& underlying);
    static FileStorageError fileReadFailed(const std::exception& underlying);
    static FileStorageError fileNotFound(const QString& path);
    static FileStorageError decodingFailed(const std::exception& underlying);
    static FileStorageError encodingFailed(const std::exception& underlying);
    static FileStorageError imageWriteFailed(const std::exception& underlying);
    static FileStorageError imageNotFound(const QString& filename);

    // The same cases built from an already described underlying error.
    static FileStorageError withDescription(Kind kind, const QString& underlyingDescription);

    Kind kind() const { return m_kind; }
    // The path or file name of fileNotFound and imageNotFound; the wrapped error's description otherwise.
    const QString& value() const { return m_value; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    FileStorageError(Kind kind, const QString& value);

    Kind m_kind;
    QString m_value;
};

} // namespace quorva
