#pragma once

#include "shared/models/JsonDecodingError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quorva::widgetjson {

// Reads of the snapshot's numbers, which the shared JSON reader does not offer. Absent and null
// give nothing; any other kind than a number throws JsonDecodingError naming the key.
std::optional<double> optionalDouble(const QJsonObject& object, const QString& key);
double requiredDouble(const QJsonObject& object, const QString& key);
// A number without a fraction that fits 64 bits.
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key);
qint64 requiredInteger(const QJsonObject& object, const QString& key);
// An array member, absent and null giving nothing.
std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key);

// Decodes every element with `decode`; an element's error is reported under "key[index]".
template <typename T, typename Decode>
QList<T> decodeList(const QJsonArray& array, const QString& key, Decode decode) {
    QList<T> result;
    result.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            result.append(decode(array.at(i)));
        } catch (const JsonDecodingError& error) {
            throw error.nested(QStringLiteral("%1[%2]").arg(key).arg(i));
        }
    }
    return result;
}

template <typename T> QJsonArray encodeList(const QList<T>& values) {
    QJsonArray array;
    for (const T& value : values)
        array.append(value.toJson());
    return array;
}

} // namespace quorva::widgetjson
