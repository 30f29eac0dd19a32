#pragma once

#include <QString>

#include <exception>

namespace quorva {

// Thrown when JSON does not hold the record it should. message() is the text shown to the user;
// detail() names the key and the problem, for logs.
class JsonDecodingError : public std::exception {
public:
    enum class Kind {
        missingValue, // a required key is absent or null
        wrongFormat,  // a value of the wrong kind, or a malformed UUID or date text
    };

    JsonDecodingError(Kind kind, QString codingPath, QString reason);

    Kind kind() const { return m_kind; }
    // Where in the document, for example "tags[2].createdAt".
    const QString& codingPath() const { return m_codingPath; }
    QString message() const;
    QString detail() const;
    const char* what() const noexcept override { return m_what.constData(); }

    // The same error seen from an enclosing value: "tags[2]" + "createdAt".
    JsonDecodingError nested(const QString& outerPath) const;

private:
    Kind m_kind;
    QString m_codingPath;
    QString m_reason;
    QByteArray m_what;
};

} // namespace quorva
