#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include "shared/models/Tag.h"

namespace quorva {

// A list of tags for the views. Every tag list shows a row's identifier, name and colour under the
// same roles ("tagId", "name", "tagColor"; the name is also the display text); a model adds roles
// of its own from FirstOwnRole on and says how its rows are chosen and ordered. Models derive from
// it by its full name, as from KeyedListModel (see there).
class TagListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum TagRole { TagIdRole = Qt::UserRole + 1, NameRole, ColorRole, FirstOwnRole };

    explicit TagListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Tag>& tags() const { return m_tags; }

protected:
    // The value of one of the model's own roles for a tag.
    virtual QVariant ownData(const Tag& tag, int role) const = 0;
    virtual QHash<int, QByteArray> ownRoleNames() const = 0;

    // Rows for `tags`: a whole reset, for lists whose rows come and go together.
    void resetTags(QList<Tag> tags);
    // The same tags in the same order (by identifier) keep their rows and report their values
    // changed; anything else resets the list.
    void updateTags(QList<Tag> tags);

private:
    QList<Tag> m_tags;
};

} // namespace quorva
