/*
 * Builds the document layer's errors through named factories, each pairing a kind with a fixed
 * prefix. The private constructor joins prefix and payload into the text of what() and keeps the
 * payload apart, so a caller can show either.
 */
#include "shared/automerge/AutomergeError.h"

namespace quorva {

// toStdString writes UTF-8, which errorDescription() reads back, so non-ASCII details survive.
AutomergeError::AutomergeError(Kind kind, const QString& prefix, const QString& payload)
    : std::runtime_error((prefix + payload).toStdString()), m_kind(kind), m_payload(payload) {}

AutomergeError AutomergeError::documentCorrupted(const QString& details) {
    return AutomergeError(Kind::documentCorrupted, QStringLiteral("Document corrupted: "), details);
}

AutomergeError AutomergeError::objectNotFound(const QString& key) {
    return AutomergeError(Kind::objectNotFound, QStringLiteral("Object not found: "), key);
}

// Only the text of the wrapped exception is kept, not its type: EmptyDocumentData becomes
// "Deserialization failed: the file is empty".
AutomergeError AutomergeError::deserializationFailed(const std::exception& underlying) {
    return AutomergeError(Kind::deserializationFailed, QStringLiteral("Deserialization failed: "),
                          QString::fromUtf8(underlying.what()));
}

AutomergeError AutomergeError::mergeFailed(const std::exception& underlying) {
    return AutomergeError(Kind::mergeFailed, QStringLiteral("Merge failed: "),
                          QString::fromUtf8(underlying.what()));
}

AutomergeError AutomergeError::migrationFailed(const QString& details) {
    return AutomergeError(Kind::migrationFailed, QStringLiteral("Migration failed: "), details);
}

} // namespace quorva
