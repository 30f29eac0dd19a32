/*
 * Reads typed members out of one JSON object and throws a JsonDecodingError naming the key when a
 * value does not fit. Lookups go through member, which treats null as absent; required turns that
 * absence into an error, while the optional readers return nothing. The value found then goes to a
 * converter that checks its kind and, for UUIDs and dates, parses its text. Lists and maps extend
 * the path so that the error points at the single item.
 */
#include "shared/models/JsonObjectReader.h"

#include "shared/utilities/Iso8601Date.h"
#include "shared/utilities/UuidText.h"

#include <QJsonArray>

namespace quorva {

namespace {

// The kind is checked first because QJsonValue::toString gives an empty string for other kinds,
// which would hide the error.
QString stringValue(const QJsonValue& value, const QString& path) {
    if (!value.isString())
        throw JsonDecodingError(JsonDecodingError::Kind::wrongFormat, path,
                                QStringLiteral("expected a string"));
    return value.toString();
}

QUuid uuidValue(const QJsonValue& value, const QString& path) {
    // A value that is not a string already fails inside stringValue, so "not a UUID" is reported
    // for text alone.
    const auto id = UuidText::parse(stringValue(value, path));
    if (!id)
        throw JsonDecodingError(JsonDecodingError::Kind::wrongFormat, path, QStringLiteral("not a UUID"));
    return *id;
}

QDateTime dateValue(const QJsonValue& value, const QString& path) {
    const auto date = Iso8601Date::parse(stringValue(value, path));
    if (!date)
        throw JsonDecodingError(JsonDecodingError::Kind::wrongFormat, path,
                                QStringLiteral("not an ISO 8601 date"));
    return *date;
}

} // namespace

JsonObjectReader::JsonObjectReader(const QJsonValue& value) {
    // The path is empty because the reader does not know where its object sits; an enclosing
    // reader can add the place with nested().
    if (!value.isObject())
        throw JsonDecodingError(JsonDecodingError::Kind::wrongFormat, QString(),
                                QStringLiteral("expected an object"));
    m_object = value.toObject();
}

std::optional<QJsonValue> JsonObjectReader::member(const QString& key) const {
    const auto it = m_object.constFind(key);
    // Merges an absent key and an explicit null into one case for the readers built on this.
    if (it == m_object.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

QJsonValue JsonObjectReader::required(const QString& key) const {
    const auto value = member(key);
    // The kind missingValue is used here alone; a member that is present but unsuitable gives
    // wrongFormat, and the two show different texts to the user.
    if (!value)
        throw JsonDecodingError(JsonDecodingError::Kind::missingValue, key,
                                QStringLiteral("required key missing"));
    return *value;
}

void JsonObjectReader::wrongFormat(const QString& key, const QString& reason) {
    throw JsonDecodingError(JsonDecodingError::Kind::wrongFormat, key, reason);
}

QString JsonObjectReader::requiredString(const QString& key) const {
    return stringValue(required(key), key);
}

std::optional<QString> JsonObjectReader::optionalString(const QString& key) const {
    const auto value = member(key);
    // Absence is settled before the conversion, so a present but malformed value throws and is not
    // taken for a missing one.
    return value ? std::optional(stringValue(*value, key)) : std::nullopt;
}

QUuid JsonObjectReader::requiredUuid(const QString& key) const {
    return uuidValue(required(key), key);
}

std::optional<QUuid> JsonObjectReader::optionalUuid(const QString& key) const {
    const auto value = member(key);
    return value ? std::optional(uuidValue(*value, key)) : std::nullopt;
}

QDateTime JsonObjectReader::requiredDate(const QString& key) const {
    return dateValue(required(key), key);
}

std::optional<QDateTime> JsonObjectReader::optionalDate(const QString& key) const {
    const auto value = member(key);
    return value ? std::optional(dateValue(*value, key)) : std::nullopt;
}

std::optional<bool> JsonObjectReader::optionalBool(const QString& key) const {
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    // No conversion is made: the number 1 or the text "true" throws.
    if (!value->isBool())
        wrongFormat(key, QStringLiteral("expected true or false"));
    return value->toBool();
}

QJsonArray JsonObjectReader::requiredArray(const QString& key) const {
    const QJsonValue value = required(key);
    if (!value.isArray())
        wrongFormat(key, QStringLiteral("expected an array"));
    return value.toArray();
}

std::optional<QStringList> JsonObjectReader::optionalStringList(const QString& key) const {
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        wrongFormat(key, QStringLiteral("expected an array"));
    // An empty array gives an empty list, which callers can tell from the absent case above.
    QStringList list;
    const QJsonArray array = value->toArray();
    // A null item throws, although a null member counts as absent. With the key "images", a bad
    // second item is reported as "images[1]".
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(stringValue(array.at(i), QStringLiteral("%1[%2]").arg(key).arg(i)));
    return list;
}

std::optional<QMap<QString, QString>> JsonObjectReader::optionalStringMap(const QString& key) const {
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->isObject())
        wrongFormat(key, QStringLiteral("expected an object"));
    QMap<QString, QString> map;
    const QJsonObject object = value->toObject();
    // Values must be strings, null included among the failures. With the key "metadata", a bad
    // entry "a" is reported as "metadata.a".
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), stringValue(it.value(), key + u'.' + it.key()));
    return map;
}

} // namespace quorva
