#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

#include <exception>

namespace quorva {

class TagError;

class TimeRecordError;

// The one error type that crosses from a data folder's worker thread to the main thread. Whatever a
// storage or tracking operation throws arrives as this, with its user-facing message, and with the
// few distinctions the application state acts on.
class ServiceError : public QException {
public:
    enum class Kind {
        // Any failure of the storage back end or the file system.
        storage,
        // The tags document cannot be read; records can still be.
        tagsFileUnreadable,
        // The change is made and kept in memory, but the disk had no room for it: it is written once
        // there is room.
        notSavedYet,
        emptyTagName,
        // A tag name with a control character.
        invalidTagName,
        endTimeBeforeStartTime,
        commentTooLong,
        // The work was dropped before it ran (its executor went away).
        cancelled,
        unknown,
    };

    ServiceError(Kind kind, const QString& message);

    static ServiceError emptyTagName();
    static ServiceError tagName(const TagError& error);
    static ServiceError endTimeBeforeStartTime(const TimeRecordError& error);
    // "Comments are limited to 20,000 characters"
    static ServiceError commentTooLong();
    static ServiceError cancelled();
    // Translates the exception in flight, whatever its type.
    static ServiceError fromException(const std::exception_ptr& error);

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

    const char* what() const noexcept override { return m_utf8.constData(); }
    void raise() const override { throw *this; }
    ServiceError* clone() const override { return new ServiceError(*this); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_utf8;
};

} // namespace quorva
