/*
 * Serves a stored list of tags to Qt views, one row per tag. The shared roles are answered here,
 * while data() hands roles from FirstOwnRole up to the derived model, whose own role names also
 * seed the table in roleNames(). Both ways of changing the rows replace the whole list and differ
 * in what views hear: a reset, or changed values.
 */
#include "TagListModel.h"

#include <algorithm>

#include "shared/utilities/UuidText.h"

namespace quorva {

int TagListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tags.size());
}

QVariant TagListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tag& tag = m_tags[index.row()];
    switch (role) {
    case TagIdRole:
        return UuidText::format(tag.id());
    case Qt::DisplayRole:
    case NameRole:
        return tag.name();
    case ColorRole:
        return tag.color();
    default:
        return role >= FirstOwnRole ? ownData(tag, role) : QVariant();
    }
}

QHash<int, QByteArray> TagListModel::roleNames() const {
    QHash<int, QByteArray> names = ownRoleNames();
    names.insert(TagIdRole, "tagId");
    names.insert(NameRole, "name");
    names.insert(ColorRole, "tagColor");
    return names;
}

void TagListModel::resetTags(QList<Tag> tags) {
    beginResetModel();
    m_tags = std::move(tags);
    endResetModel();
}

void TagListModel::updateTags(QList<Tag> tags) {
    // The sizes are compared first because this form of std::equal reads m_tags as far as the new
    // list reaches.
    const bool sameRows = tags.size() == m_tags.size() &&
                          std::equal(tags.cbegin(), tags.cend(), m_tags.cbegin(),
                                     [](const Tag& a, const Tag& b) { return a.id() == b.id(); });
    if (!sameRows) {
        resetTags(std::move(tags));
        return;
    }
    m_tags = std::move(tags);
    if (!m_tags.isEmpty())
        emit dataChanged(index(0), index(int(m_tags.size()) - 1));
}

} // namespace quorva
