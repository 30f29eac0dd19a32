#pragma once

#include <QUuid>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/models/Tag.h"

namespace quorva {

// A view of one tag map of the tags document. It holds only the map's place; reads go to the
// document (with fixed defaults for missing or mistyped values) and writes become pending changes.
class AutomergeTag {
public:
    AutomergeTag(SharedDocument document, automerge::ObjId objectId, QUuid tagId);

    const SharedDocument& document() const { return m_document; }
    const automerge::ObjId& objectId() const { return m_objectId; }
    const QUuid& tagId() const { return m_tagId; }

    QString name() const;
    QString color() const;
    // The system clock at the moment of the read when the map holds no creation time.
    QDateTime createdAt() const;
    bool isArchived() const;

    void setName(const QString& name) const;
    void setColor(const QString& color) const;
    void setCreatedAt(const QDateTime& createdAt) const;
    void setIsArchived(bool isArchived) const;

    // Writes the fields a tag may change; the stored creation time stays.
    void update(const Tag& tag) const;

    Tag asTag() const;

    // Puts a new map under the tag's identifier (replacing whatever stood there) and fills it.
    static AutomergeTag create(const SharedDocument& document, const automerge::ObjId& parent,
                               const Tag& tag);

private:
    SharedDocument m_document;
    automerge::ObjId m_objectId;
    QUuid m_tagId;
};

} // namespace quorva
