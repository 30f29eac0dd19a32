#pragma once

#include "shared/models/Tag.h"

#include <QJsonObject>
#include <QList>

namespace quorva {

// The legacy tags file: {"tags": [ ...tags in list order... ]}.
class TagsFile {
public:
    TagsFile() = default;
    explicit TagsFile(QList<Tag> tags) : m_tags(std::move(tags)) {}

    const QList<Tag>& tags() const { return m_tags; }
    void setTags(const QList<Tag>& tags) { m_tags = tags; }

    QJsonObject toJson() const;
    // All or nothing: one undecodable tag, or a missing "tags" key, fails the whole file with
    // JsonDecodingError.
    static TagsFile fromJson(const QJsonValue& json);

    friend bool operator==(const TagsFile&, const TagsFile&) = default;

private:
    QList<Tag> m_tags;
};

} // namespace quorva
