/*
 * Writes a request or a reply as one line of JSON and reads it back. Both directions share the
 * helpers line() and parseObject(), and requests also share the kindNames table, so a name that is
 * written is found again on reading. Decoding gives nothing rather than a partly filled value when
 * a member it reads is of the wrong kind, while members it does not know are ignored.
 */
#include "app/intents/IntentRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace quorva {

namespace {

// Both directions search this table: a kind without a row would be encoded with no "intent"
// member, and decode() refuses such a line.
constexpr std::array<std::pair<IntentRequest::Kind, const char*>, 5> kindNames{{
    {IntentRequest::Kind::startTimer, "startTimer"},
    {IntentRequest::Kind::stopTimer, "stopTimer"},
    {IntentRequest::Kind::startTimerFromWidget, "startTimerFromWidget"},
    {IntentRequest::Kind::stopTimerFromWidget, "stopTimerFromWidget"},
    {IntentRequest::Kind::stopAllTimersFromWidget, "stopAllTimersFromWidget"},
}};

std::optional<QJsonObject> parseObject(const QByteArray& line) {
    // Qt's reader drops a U+FEFF that begins a text, as a byte-order mark, which would turn a tag
    // named only that into no tag at all; escaped, it stays. Outside texts a line is ASCII.
    static const QByteArray mark = QByteArrayLiteral("\xEF\xBB\xBF");
    QByteArray text = line.trimmed();
    // A mark at the very start stands outside the quotes, where the escape put in below would make
    // the JSON invalid, so it is removed first. Trimming comes before that, or leading blanks
    // would hide it.
    if (text.startsWith(mark))
        text.remove(0, mark.size());
    text.replace(mark, QByteArrayLiteral("\\ufeff"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// False when the member is there with another kind than text.
bool readText(const QJsonObject& object, const char* key, std::optional<QString>& into) {
    // Missing and null leave `into` untouched, so no tag name stays distinct from an empty one: ""
    // gives an empty text, null gives nothing, 5 fails.
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

} // namespace

bool IntentRequest::isWidgetAction() const {
    return kind != Kind::startTimer && kind != Kind::stopTimer;
}

QByteArray IntentRequest::encoded() const {
    QJsonObject object;
    for (const auto& [value, name] : kindNames) {
        if (value == kind)
            object.insert(QStringLiteral("intent"), QLatin1StringView(name));
    }
    if (tagName)
        object.insert(QStringLiteral("tagName"), *tagName);
    if (comment)
        object.insert(QStringLiteral("comment"), *comment);
    if (tagId)
        object.insert(QStringLiteral("tagId"), *tagId);
    // Written even when empty, but for this kind alone: a timerId set on another kind does not
    // survive the round trip.
    if (kind == Kind::stopTimerFromWidget)
        object.insert(QStringLiteral("timerId"), timerId);
    return line(object);
}

std::optional<IntentRequest> IntentRequest::decode(const QByteArray& text) {
    const auto object = parseObject(text);
    if (!object)
        return std::nullopt;
    const QJsonValue intent = object->value(QStringLiteral("intent"));
    IntentRequest request;
    bool known = false;
    for (const auto& [value, name] : kindNames) {
        if (intent.isString() && intent.toString() == QLatin1StringView(name)) {
            request.kind = value;
            known = true;
        }
    }
    // The request starts out as startTimer, so without this check a missing or unknown intent
    // would start a timer.
    if (!known)
        return std::nullopt;
    std::optional<QString> timerId;
    if (!readText(*object, "tagName", request.tagName) || !readText(*object, "comment", request.comment) ||
        !readText(*object, "tagId", request.tagId) || !readText(*object, "timerId", timerId))
        return std::nullopt;
    request.timerId = timerId.value_or(QString());
    return request;
}

QByteArray IntentReply::encoded() const {
    QJsonObject object;
    object.insert(succeeded ? QStringLiteral("result") : QStringLiteral("error"), text);
    return line(object);
}

std::optional<IntentReply> IntentReply::decode(const QByteArray& text) {
    const auto object = parseObject(text);
    if (!object)
        return std::nullopt;
    const QJsonValue result = object->value(QStringLiteral("result"));
    const QJsonValue error = object->value(QStringLiteral("error"));
    // Exactly one of the two members may be present. A null counts as present here, unlike in
    // readText(): a text result beside "error": null is refused.
    if (result.isString() && error.isUndefined())
        return IntentReply{true, result.toString()};
    if (error.isString() && result.isUndefined())
        return IntentReply{false, error.toString()};
    return std::nullopt;
}

} // namespace quorva
