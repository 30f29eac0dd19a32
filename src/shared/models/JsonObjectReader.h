#pragma once

#include "shared/models/JsonDecodingError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quorva {

// Typed, strict reads of one JSON object's members. Required members throw JsonDecodingError
// when absent or null; optional ones give nothing then. A present member of the wrong kind
// always throws. Dates are read as ISO 8601 UTC text with whole seconds, UUIDs as 36-character
// text.
class JsonObjectReader {
public:
    // Throws when the value is not an object.
    explicit JsonObjectReader(const QJsonValue& value);

    QString requiredString(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;
    QUuid requiredUuid(const QString& key) const;
    std::optional<QUuid> optionalUuid(const QString& key) const;
    QDateTime requiredDate(const QString& key) const;
    std::optional<QDateTime> optionalDate(const QString& key) const;
    std::optional<bool> optionalBool(const QString& key) const;
    QJsonArray requiredArray(const QString& key) const;
    std::optional<QStringList> optionalStringList(const QString& key) const;
    std::optional<QMap<QString, QString>> optionalStringMap(const QString& key) const;

private:
    // Nothing when absent or null.
    std::optional<QJsonValue> member(const QString& key) const;
    QJsonValue required(const QString& key) const;
    [[noreturn]] static void wrongFormat(const QString& key, const QString& reason);

    QJsonObject m_object;
};

} // namespace quorva
