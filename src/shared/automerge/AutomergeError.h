#pragma once

#include <QString>

#include <stdexcept>

namespace quorva {

// The errors of the document layer; what() is the readable description. Only deserializationFailed
// is raised today: it is how an unreadable storage file is described to the user.
class AutomergeError : public std::runtime_error {
public:
    enum class Kind {
        documentCorrupted,
        objectNotFound,
        deserializationFailed,
        mergeFailed,
        migrationFailed
    };

    static AutomergeError documentCorrupted(const QString& details);
    static AutomergeError objectNotFound(const QString& key);
    static AutomergeError deserializationFailed(const std::exception& underlying);
    static AutomergeError mergeFailed(const std::exception& underlying);
    static AutomergeError migrationFailed(const QString& details);

    Kind kind() const { return m_kind; }
    // The details, the key, or the wrapped error's description.
    const QString& payload() const { return m_payload; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    AutomergeError(Kind kind, const QString& prefix, const QString& payload);

    Kind m_kind;
    QString m_payload;
};

// Raised inside the loading step for a file of zero bytes.
class EmptyDocumentData : public std::runtime_error {
public:
    EmptyDocumentData() : std::runtime_error("the file is empty") {}
};

} // namespace quorva
