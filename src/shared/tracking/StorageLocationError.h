#pragma once

#include <QString>

#include <stdexcept>

namespace quorva {

// Why a data folder could not be chosen or restored. what() is the user-facing message.
class StorageLocationError : public std::runtime_error {
public:
    enum class Kind {
        bookmarkCreationFailed,
        bookmarkResolutionFailed,
        noBookmarkFound,
        accessDenied,
        staleBookmark
    };

    static StorageLocationError bookmarkCreationFailed(const QString& underlying);
    static StorageLocationError bookmarkResolutionFailed(const QString& underlying);
    static StorageLocationError noBookmarkFound();
    static StorageLocationError accessDenied();
    static StorageLocationError staleBookmark();

    Kind kind() const { return m_kind; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    StorageLocationError(Kind kind, const QString& message);
    Kind m_kind;
};

} // namespace quorva
