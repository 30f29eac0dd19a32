#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <string_view>

#include "shared/automerge/AutomergeDocument.h"

namespace quorva {

// Typed access to one key of one map. Reads never fail: a missing key, a value of another kind or a
// failing get gives the default. Writes pass the engine's error on unchanged.
//
// A short-lived handle, like a string view: it names the document, the map and the key it is given and
// must not outlive them. Records are read by the thousand, and a handle copies nothing.
class AutomergeProperty {
public:
    AutomergeProperty(automerge::Document& document, const automerge::ObjId& objectId, std::string_view key);

    QString string(const QString& defaultValue) const;
    std::optional<QString> optionalString() const;
    QDateTime date(const QDateTime& defaultValue) const;
    std::optional<QDateTime> optionalDate() const;
    bool boolean(bool defaultValue) const;
    // A text that parses as a UUID in either letter case; anything else reads as absent.
    std::optional<QUuid> optionalIdentifier() const;
    // The text items of a list, in order; other items are skipped.
    QStringList stringList() const;
    // The text entries of a map; other entries are skipped.
    QMap<QString, QString> stringMap() const;

    void setString(const QString& value) const;
    void setBoolean(bool value) const;
    void setDate(const QDateTime& value) const;
    // Absent deletes the key.
    void setOptionalString(const std::optional<QString>& value) const;
    void setOptionalDate(const std::optional<QDateTime>& value) const;
    void setOptionalIdentifier(const std::optional<QUuid>& value) const;
    // Always a new list object, also for the same or no names.
    void setStringList(const QStringList& values) const;
    // Edits an existing map in place so concurrent edits of other entries merge; creates the map
    // only when there is something to put.
    void setStringMap(const QMap<QString, QString>& values) const;

    // Milliseconds since 1970, truncated toward zero, and back.
    static automerge::ScalarValue timestamp(const QDateTime& date);
    static QDateTime dateFromTimestamp(qint64 milliseconds);

private:
    std::optional<automerge::ScalarValue> scalar() const;

    automerge::Document& m_document;
    const automerge::ObjId& m_objectId;
    std::string_view m_key;
};

// Map keys and texts cross into the engine as UTF-8.
inline std::string toEngineText(const QString& text) {
    return text.toStdString();
}
inline QString fromEngineText(const std::string& text) {
    return QString::fromStdString(text);
}

// The identifier a root key names: the 8-4-4-4-12 hexadecimal form in either letter case, nothing
// else. Month documents hold a thousand keys and are indexed at every save, so this reads the engine's
// bytes directly instead of going through a QString.
std::optional<QUuid> identifierFromKey(std::string_view key);
// The canonical (upper-case) key of an identifier.
std::string keyOf(const QUuid& id);

// Calls visit(key, id, map) for every root entry that holds a map under an identifier's key: the
// records of a month document, the tags of the tags document. Anything else at the root is skipped.
template <typename Visit> void forEachIdentifiedMap(const automerge::Document& document, Visit&& visit) {
    for (const std::string& key : document.keys(automerge::ROOT)) {
        const std::optional<QUuid> id = identifierFromKey(key);
        if (!id)
            continue;
        const std::optional<automerge::Value> value = document.get(automerge::ROOT, key);
        if (value && value->isObject() && value->objType() == automerge::ObjType::Map)
            visit(key, *id, value->objId());
    }
}

} // namespace quorva
