#include "TagSelectorModel.h"

#include "app/components/ColorHex.h"

#include <QCollator>

#include "app/shell/AppContext.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

TagSelectorModel::TagSelectorModel(QObject* parent)
    : TagSelectorModel(AppContext::installed() ? AppContext::installed()->state() : nullptr, parent) {}

TagSelectorModel::TagSelectorModel(AppState* state, QObject* parent)
    : QAbstractListModel(parent), m_state(state) {
    if (m_state) {
        connect(m_state, &AppState::tagsChanged, this, &TagSelectorModel::refresh);
        connect(m_state, &AppState::tagLastUsedAtChanged, this, &TagSelectorModel::refresh);
    }
    refresh();
}

void TagSelectorModel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    refresh();
}

void TagSelectorModel::setByLastUse(bool byLastUse) {
    if (byLastUse == m_byLastUse)
        return;
    m_byLastUse = byLastUse;
    emit byLastUseChanged();
    refresh();
}

QList<Tag> TagSelectorModel::filtered(const QList<Tag>& tags, const QString& text) {
    if (text.isEmpty())
        return tags;
    QList<Tag> result;
    for (const Tag& tag : tags) {
        if (tag.name().contains(text, Qt::CaseInsensitive))
            result.append(tag);
    }
    return result;
}

QString TagSelectorModel::contrastingTextColor(const QString& hex) {
    return ColorHex::contrastingTextColor(hex).name(QColor::HexRgb).toUpper();
}

void TagSelectorModel::refresh() {
    QList<Tag> source;
    if (m_state)
        source = m_byLastUse ? m_state->activeTagsByLastUsage() : m_state->activeTags();
    const QList<Tag> next = filtered(source, m_text);
    const bool sameRows = next.size() == m_tags.size() &&
                          std::equal(next.cbegin(), next.cend(), m_tags.cbegin(),
                                     [](const Tag& a, const Tag& b) { return a.id() == b.id(); });
    if (sameRows) {
        m_tags = next;
        if (!m_tags.isEmpty())
            emit dataChanged(index(0), index(int(m_tags.size()) - 1));
        return;
    }
    const int before = int(m_tags.size());
    beginResetModel();
    m_tags = next;
    endResetModel();
    if (before != m_tags.size())
        emit countChanged();
}

int TagSelectorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tags.size());
}

QVariant TagSelectorModel::data(const QModelIndex& index, int role) const {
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
    case TextColorRole:
        return contrastingTextColor(tag.color());
    case SelectedRole:
        return m_text.toLower() == tag.name().toLower();
    default:
        return {};
    }
}

QHash<int, QByteArray> TagSelectorModel::roleNames() const {
    return {{TagIdRole, "tagId"},
            {NameRole, "name"},
            {ColorRole, "tagColor"},
            {TextColorRole, "textColor"},
            {SelectedRole, "selected"}};
}

int TagSelectorModel::indexOfTag(const QString& tagId) const {
    for (qsizetype i = 0; i < m_tags.size(); ++i) {
        if (UuidText::format(m_tags[i].id()) == tagId)
            return int(i);
    }
    return -1;
}

QString TagSelectorModel::nameAt(int row) const {
    return row >= 0 && row < m_tags.size() ? m_tags[row].name() : QString();
}

} // namespace quorva
