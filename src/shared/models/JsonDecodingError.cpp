/*
 * Builds the user text and the log text of a JSON decoding failure, and extends its path as the
 * error passes outwards.
 */
#include "shared/models/JsonDecodingError.h"

#include <utility>

namespace quorva {

// m_what is built by detail(), so it must stay declared after the path and the reason.
JsonDecodingError::JsonDecodingError(Kind kind, QString codingPath, QString reason)
    : m_kind(kind), m_codingPath(std::move(codingPath)), m_reason(std::move(reason)),
      m_what(detail().toUtf8()) {}

QString JsonDecodingError::message() const {
    switch (m_kind) {
    case Kind::missingValue:
        return QStringLiteral("The data couldn’t be read because it is missing.");
    case Kind::wrongFormat:
        return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
    }
    return QString();
}

QString JsonDecodingError::detail() const {
    return m_codingPath.isEmpty() ? m_reason : m_codingPath + QStringLiteral(": ") + m_reason;
}

JsonDecodingError JsonDecodingError::nested(const QString& outerPath) const {
    QString path = outerPath;
    if (!m_codingPath.isEmpty()) {
        // An index joins without a dot: "tags" and "[2]" give "tags[2]", while "tags[2]" and
        // "createdAt" give "tags[2].createdAt".
        if (!path.isEmpty() && !m_codingPath.startsWith(u'['))
            path += u'.';
        path += m_codingPath;
    }
    return JsonDecodingError(m_kind, path, m_reason);
}

} // namespace quorva
