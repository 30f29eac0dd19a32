/*
 * Reads single members of a JSON object with strict kinds. Each public function first asks
 * member() for the value, then checks its kind. When there is no value, the optional functions
 * return nullopt and the required ones throw missingValue; a value of the wrong kind throws
 * wrongFormat in both.
 */
#include "shared/widgets/WidgetJson.h"

#include <cmath>

namespace quorva::widgetjson {

namespace {

// QJsonObject::value gives Undefined for an absent key; folding that and null into nullopt here
// spares the callers the distinction.
std::optional<QJsonValue> member(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

[[noreturn]] void wrongFormat(const QString& key, const QString& reason) {
    throw JsonDecodingError(JsonDecodingError::Kind::wrongFormat, key, reason);
}

[[noreturn]] void missing(const QString& key) {
    throw JsonDecodingError(JsonDecodingError::Kind::missingValue, key, QStringLiteral("no value"));
}

double number(const QJsonValue& value, const QString& key) {
    if (!value.isDouble())
        wrongFormat(key, QStringLiteral("expected a number"));
    return value.toDouble();
}

// The checks come before the cast because converting an out-of-range double to qint64 is
// undefined. 3.0 passes and 3.5 is refused. For 9007199254740993 the double rounds to
// 9007199254740992, yet toInteger() still returns the exact literal.
qint64 integer(const QJsonValue& value, const QString& key) {
    const double d = number(value, key);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        wrongFormat(key, QStringLiteral("expected a whole number"));
    // Qt keeps integer literals exact; toInteger() falls back to the double otherwise.
    return value.toInteger(static_cast<qint64>(d));
}

} // namespace

std::optional<double> optionalDouble(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    return value ? std::optional(number(*value, key)) : std::nullopt;
}

double requiredDouble(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    // missing() does not return, so the dereference below needs no further check.
    if (!value)
        missing(key);
    return number(*value, key);
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    return value ? std::optional(integer(*value, key)) : std::nullopt;
}

qint64 requiredInteger(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    if (!value)
        missing(key);
    return integer(*value, key);
}

std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        wrongFormat(key, QStringLiteral("expected an array"));
    return value->toArray();
}

} // namespace quorva::widgetjson
