/*
 * Reads and writes one key of an object in an automerge document as Qt values. Reading is lenient:
 * a missing key, a value of another type or an engine error gives the default, nothing or an empty
 * container. Writing is strict: apart from the delete that precedes a new list, engine errors
 * reach the caller. Setters only change the document and do not commit, so the caller has to
 * record the change. The free functions at the end convert between identifiers and the text used
 * for map keys.
 */
#include "shared/automerge/AutomergeProperty.h"

#include "shared/utilities/UuidText.h"

#include <QTimeZone>

namespace quorva {

using automerge::ObjType;
using automerge::ScalarKind;
using automerge::ScalarValue;
using automerge::Value;

namespace {

// Makes an engine error look like an absent key, so that the getters have a single case to handle.
std::optional<Value> getQuietly(const automerge::Document& document, const automerge::ObjId& object,
                                std::string_view key) {
    try {
        return document.get(object, key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

AutomergeProperty::AutomergeProperty(automerge::Document& document, const automerge::ObjId& objectId,
                                     std::string_view key)
    : m_document(document), m_objectId(objectId), m_key(key) {}

// Objects such as lists and maps count as nothing here, so the typed getters need only check the
// scalar's kind.
std::optional<ScalarValue> AutomergeProperty::scalar() const {
    const std::optional<Value> value = getQuietly(m_document, m_objectId, m_key);
    if (!value || !value->isScalar())
        return std::nullopt;
    return value->scalar();
}

QString AutomergeProperty::string(const QString& defaultValue) const {
    return optionalString().value_or(defaultValue);
}

std::optional<QString> AutomergeProperty::optionalString() const {
    const std::optional<ScalarValue> value = scalar();
    if (!value || value->kind() != ScalarKind::Str)
        return std::nullopt;
    return fromEngineText(value->asStr());
}

QDateTime AutomergeProperty::date(const QDateTime& defaultValue) const {
    return optionalDate().value_or(defaultValue);
}

std::optional<QDateTime> AutomergeProperty::optionalDate() const {
    const std::optional<ScalarValue> value = scalar();
    if (!value || value->kind() != ScalarKind::Timestamp)
        return std::nullopt;
    return dateFromTimestamp(value->asTimestamp());
}

bool AutomergeProperty::boolean(bool defaultValue) const {
    const std::optional<ScalarValue> value = scalar();
    if (!value || value->kind() != ScalarKind::Boolean)
        return defaultValue;
    return value->asBool();
}

// Text that is stored but does not parse as an identifier gives the same result as no text.
std::optional<QUuid> AutomergeProperty::optionalIdentifier() const {
    const std::optional<QString> text = optionalString();
    return text ? UuidText::parse(*text) : std::nullopt;
}

QStringList AutomergeProperty::stringList() const {
    QStringList result;
    const std::optional<Value> value = getQuietly(m_document, m_objectId, m_key);
    if (!value || !value->isObject() || value->objType() != ObjType::List)
        return result;
    const automerge::ObjId list = value->objId();
    std::size_t length = 0;
    try {
        length = m_document.length(list);
    } catch (const std::exception&) {
        return result;
    }
    for (std::size_t index = 0; index < length; ++index) {
        std::optional<Value> item;
        try {
            item = m_document.get(list, index);
        } catch (const std::exception&) {
            // An unreadable or non-text item is skipped, so the result may be shorter than the
            // stored list and its positions may differ: "a", 5, "b" is read as "a", "b".
            continue;
        }
        if (item && item->isScalar() && item->scalar().kind() == ScalarKind::Str)
            result.append(fromEngineText(item->scalar().asStr()));
    }
    return result;
}

QMap<QString, QString> AutomergeProperty::stringMap() const {
    QMap<QString, QString> result;
    const std::optional<Value> value = getQuietly(m_document, m_objectId, m_key);
    if (!value || !value->isObject() || value->objType() != ObjType::Map)
        return result;
    try {
        for (const auto& [key, entry] : m_document.entries(value->objId())) {
            if (entry.isScalar() && entry.scalar().kind() == ScalarKind::Str)
                result.insert(fromEngineText(key), fromEngineText(entry.scalar().asStr()));
        }
    } catch (const std::exception&) {
        // Unlike in stringList, an engine error drops the entries gathered so far: the caller gets
        // the whole set of text entries or an empty map.
        return {};
    }
    return result;
}

void AutomergeProperty::setString(const QString& value) const {
    m_document.put(m_objectId, m_key, ScalarValue::str(toEngineText(value)));
}

void AutomergeProperty::setBoolean(bool value) const {
    m_document.put(m_objectId, m_key, ScalarValue::boolean(value));
}

void AutomergeProperty::setDate(const QDateTime& value) const {
    m_document.put(m_objectId, m_key, timestamp(value));
}

// No value removes the key, while an empty string is stored as text, so optionalString() can tell
// the two apart afterwards.
void AutomergeProperty::setOptionalString(const std::optional<QString>& value) const {
    if (value)
        setString(*value);
    else
        m_document.remove(m_objectId, m_key);
}

void AutomergeProperty::setOptionalDate(const std::optional<QDateTime>& value) const {
    if (value)
        setDate(*value);
    else
        m_document.remove(m_objectId, m_key);
}

void AutomergeProperty::setOptionalIdentifier(const std::optional<QUuid>& value) const {
    if (value)
        setString(UuidText::format(*value));
    else
        m_document.remove(m_objectId, m_key);
}

// Replaces the whole list: each call makes a new list object, even for equal or empty values, so
// an empty list is stored as a list and not as a missing key.
void AutomergeProperty::setStringList(const QStringList& values) const {
    try {
        m_document.remove(m_objectId, m_key);
    } catch (const std::exception&) {
        // Replaced by the new list right below; a failing delete changes nothing that matters.
    }
    const automerge::ObjId list = m_document.putObject(m_objectId, m_key, ObjType::List);
    std::size_t index = 0;
    for (const QString& item : values)
        m_document.insert(list, index++, ScalarValue::str(toEngineText(item)));
}

// Keeps an existing map object and writes only the differences. With a=1, b=2 stored and b=2, c=3
// given, a is removed, c is put and b is not touched, so unchanged entries add nothing to the
// history.
void AutomergeProperty::setStringMap(const QMap<QString, QString>& values) const {
    // Read directly rather than through getQuietly: an engine error taken for a missing map would
    // lead to a new map replacing the stored one.
    const std::optional<Value> value = m_document.get(m_objectId, m_key);
    automerge::ObjId map;
    if (value && value->isObject() && value->objType() == ObjType::Map) {
        map = value->objId();
    } else {
        // Without a stored map there is nothing to empty, so no change is made.
        if (values.isEmpty())
            return;
        map = m_document.putObject(m_objectId, m_key, ObjType::Map);
    }
    const QMap<QString, QString> current = stringMap();
    // stringMap() returns text entries only, so an entry of another type is never removed here; it
    // is overwritten only if `values` holds its key.
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!values.contains(it.key()))
            m_document.remove(map, toEngineText(it.key()));
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto stored = current.constFind(it.key());
        if (stored == current.cend() || stored.value() != it.value())
            m_document.put(map, toEngineText(it.key()), ScalarValue::str(toEngineText(it.value())));
    }
}

std::optional<QUuid> identifierFromKey(std::string_view key) {
    // The fixed length also bounds the writes below: 36 characters less 4 hyphens leave 32 digits,
    // which fill exactly 16 bytes.
    if (key.size() != 36)
        return std::nullopt;
    // 16 bytes from 32 hexadecimal digits, hyphens at 8, 13, 18 and 23.
    uchar bytes[16];
    int nibbles = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return std::nullopt;
            continue;
        }
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::nullopt;
        // The first digit of a pair sets the high half and clears the low one, so `bytes` needs no
        // initial value; the second fills the low half. For "a7", 10 << 4 gives 160, and 160 | 7
        // gives 167.
        if (nibbles % 2 == 0)
            bytes[nibbles / 2] = uchar(value << 4);
        else
            bytes[nibbles / 2] = uchar(bytes[nibbles / 2] | value);
        ++nibbles;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

// Uses the same formatting as setOptionalIdentifier, so an identifier is spelled alike as a key
// and as a value.
std::string keyOf(const QUuid& id) {
    return toEngineText(UuidText::format(id));
}

automerge::ScalarValue AutomergeProperty::timestamp(const QDateTime& date) {
    // An invalid date has no meaningful millisecond count. As setDate converts before it puts, the
    // stored value stays as it was when this throws.
    if (!date.isValid())
        throw automerge::Error("a date that is not a valid point in time cannot be stored");
    return ScalarValue::timestamp(date.toMSecsSinceEpoch());
}

// Only the instant is stored, not the time zone it was given in, so dates come back in UTC: 1500
// is one and a half seconds after the start of 1970.
QDateTime AutomergeProperty::dateFromTimestamp(qint64 milliseconds) {
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

} // namespace quorva
