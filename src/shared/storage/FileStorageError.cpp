/*
 * Builds the storage exceptions, each holding a kind, a value and a message that joins the kind's
 * fixed opening to the value. The named factories choose the kind and take the value from a path,
 * a file name or the text of another exception, and all of them end in the one constructor.
 */
#include "shared/storage/FileStorageError.h"

namespace quorva {

namespace {

QString prefix(FileStorageError::Kind kind) {
    switch (kind) {
    case FileStorageError::Kind::directoryCreationFailed:
        return QStringLiteral("Failed to create directory: ");
    case FileStorageError::Kind::fileWriteFailed:
        return QStringLiteral("Failed to write file: ");
    case FileStorageError::Kind::fileReadFailed:
        return QStringLiteral("Failed to read file: ");
    case FileStorageError::Kind::fileNotFound:
        return QStringLiteral("File not found: ");
    case FileStorageError::Kind::decodingFailed:
        return QStringLiteral("Failed to decode data: ");
    case FileStorageError::Kind::encodingFailed:
        return QStringLiteral("Failed to encode data: ");
    case FileStorageError::Kind::imageWriteFailed:
        return QStringLiteral("Failed to write image: ");
    case FileStorageError::Kind::imageNotFound:
        return QStringLiteral("Image not found: ");
    }
    // Reached only by a value that is none of the cases above; the message is then the bare value.
    return {};
}

} // namespace

// Read as UTF-8, which is also what toStdString writes in the constructor, so letters outside
// ASCII survive when one storage error is wrapped in another.
QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The value is also kept apart from the message, without the opening text.
FileStorageError::FileStorageError(Kind kind, const QString& value)
    : std::runtime_error((prefix(kind) + value).toStdString()), m_kind(kind), m_value(value) {}

// For a caller that has a text but no exception; the text is taken as it stands, whatever the
// kind.
FileStorageError FileStorageError::withDescription(Kind kind, const QString& underlyingDescription) {
    return FileStorageError(kind, underlyingDescription);
}

FileStorageError FileStorageError::directoryCreationFailed(const std::exception& underlying) {
    return FileStorageError(Kind::directoryCreationFailed, describe(underlying));
}

FileStorageError FileStorageError::fileWriteFailed(const std::exception& underlying) {
    return FileStorageError(Kind::fileWriteFailed, describe(underlying));
}

// Only the text of the underlying error is kept, not its type. Wrapping a fileNotFound for
// a.automerge gives "Failed to read file: File not found: a.automerge".
FileStorageError FileStorageError::fileReadFailed(const std::exception& underlying) {
    return FileStorageError(Kind::fileReadFailed, describe(underlying));
}

// Here the value is the path itself, not a description of an error.
FileStorageError FileStorageError::fileNotFound(const QString& path) {
    return FileStorageError(Kind::fileNotFound, path);
}

FileStorageError FileStorageError::decodingFailed(const std::exception& underlying) {
    return FileStorageError(Kind::decodingFailed, describe(underlying));
}

FileStorageError FileStorageError::encodingFailed(const std::exception& underlying) {
    return FileStorageError(Kind::encodingFailed, describe(underlying));
}

FileStorageError FileStorageError::imageWriteFailed(const std::exception& underlying) {
    return FileStorageError(Kind::imageWriteFailed, describe(underlying));
}

FileStorageError FileStorageError::imageNotFound(const QString& filename) {
    return FileStorageError(Kind::imageNotFound, filename);
}

} // namespace quorva
