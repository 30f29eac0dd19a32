#pragma once

#include "shared/models/JsonDecodingError.h"
#include "shared/models/TagError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorva {

// The label a user puts on time records. Records refer to a tag by its id only. The colour is
// computed from the whole tag list (TagColorGenerator) and carried here unchecked.
class Tag {
public:
    Tag(QUuid id, QString name, QString color, QDateTime createdAt, bool isArchived);

    const QUuid& id() const { return m_id; }
    // Shown and stored as typed: no trimming, no case change.
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // "#" and six hexadecimal digits as assigned by the colour generator; any text is kept.
    const QString& color() const { return m_color; }
    void setColor(const QString& color) { m_color = color; }
    const QDateTime& createdAt() const { return m_createdAt; }
    // An archived tag stays in every list and keeps its records.
    bool isArchived() const { return m_isArchived; }
    void setArchived(bool archived) { m_isArchived = archived; }

    // emptyName when nothing but spaces and tabs remain; line breaks count as content. Never
    // changes the name.
    std::optional<TagError> validateName() const;
    static std::optional<TagError> validateName(const QString& name);
    static bool isValidName(const QString& name) { return !validateName(name); }

    // Keys "id", "name", "color", "createdAt", "isArchived" (always written).
    QJsonObject toJson() const;
    // Throws JsonDecodingError; only "isArchived" may be absent or null (false).
    static Tag fromJson(const QJsonValue& json);

    // All five fields; texts compare by canonical equivalence.
    friend bool operator==(const Tag& a, const Tag& b);

private:
    QUuid m_id;
    QString m_name;
    QString m_color;
    QDateTime m_createdAt;
    bool m_isArchived;
};

size_t qHash(const Tag& tag, size_t seed = 0);

// The first tag, in list order, whose name equals `name` after locale-independent lower-casing.
// No trimming, accent folding or prefix matching; archived tags take part.
std::optional<Tag> findByName(const QList<Tag>& tags, const QString& name);
// The same, skipping the tag with `excludingId` (to find another tag that already bears a name).
std::optional<Tag> findByName(const QList<Tag>& tags, const QString& name, const QUuid& excludingId);

} // namespace quorva
