#include "KeyedListModel.h"

#include <QSet>

namespace quorva {

KeyedListModel::KeyedListModel(QObject* parent) : QAbstractListModel(parent) {}

KeyedListModel::KeyedListModel(QString keyRole, QStringList roles, QObject* parent)
    : QAbstractListModel(parent), m_keyRole(std::move(keyRole)) {
    setRoles(roles);
}

void KeyedListModel::setKeyRole(const QString& role) {
    if (m_keyRole == role)
        return;
    m_keyRole = role;
    emit keyRoleChanged();
}

void KeyedListModel::setRoles(const QStringList& roles) {
    if (m_rolesFixed || roles.isEmpty())
        return;
    m_roles = roles;
    m_rolesFixed = true;
    emit rolesChanged();
}

QVariantList KeyedListModel::rows() const {
    QVariantList list;
    list.reserve(m_rows.size());
    for (const QVariantMap& row : m_rows)
        list.append(row);
    return list;
}

void KeyedListModel::setRows(const QVariantList& rows) {
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const QVariant& row : rows)
        maps.append(row.toMap());
    setRows(maps);
}

QString KeyedListModel::keyOf(const QVariantMap& row) const { return row.value(m_keyRole).toString(); }

void KeyedListModel::setRows(const QList<QVariantMap>& incoming) {
    if (!m_rolesFixed && !incoming.isEmpty()) {
        QStringList names = incoming.first().keys();
        if (!names.contains(m_keyRole))
            names.prepend(m_keyRole);
        setRoles(names);
    }

    QList<QVariantMap> wanted;
    QSet<QString> wantedKeys;
    for (const QVariantMap& row : incoming) {
        const QString key = keyOf(row);
        if (wantedKeys.contains(key))
            continue;
        wantedKeys.insert(key);
        wanted.append(row);
    }

    const int before = count();
    bool changed = false;
    for (int i = count() - 1; i >= 0; --i) {
        if (wantedKeys.contains(keyOf(m_rows[i])))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
        changed = true;
    }

    for (int i = 0; i < wanted.size(); ++i) {
        const QString key = keyOf(wanted[i]);
        if (i < count() && keyOf(m_rows[i]) == key) {
            if (m_rows[i] != wanted[i]) {
                updateRow(i, wanted[i]);
                changed = true;
            }
            continue;
        }
        int found = -1;
        for (int j = i + 1; j < count(); ++j) {
            if (keyOf(m_rows[j]) == key) {
                found = j;
                break;
            }
        }
        if (found >= 0) {
            beginMoveRows({}, found, found, {}, i);
            m_rows.move(found, i);
            endMoveRows();
            if (m_rows[i] != wanted[i])
                updateRow(i, wanted[i]);
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(i, wanted[i]);
            endInsertRows();
        }
        changed = true;
    }

    if (count() != before)
        emit countChanged();
    if (changed)
        emit rowsChanged();
}

void KeyedListModel::updateRow(int index, const QVariantMap& row) {
    QList<int> changedRoles;
    for (int r = 0; r < m_roles.size(); ++r) {
        if (m_rows[index].value(m_roles[r]) != row.value(m_roles[r]))
            changedRoles.append(Qt::UserRole + 1 + r);
    }
    m_rows[index] = row;
    if (!changedRoles.isEmpty())
        emit dataChanged(this->index(index), this->index(index), changedRoles);
}

QVariantMap KeyedListModel::get(int row) const {
    return row >= 0 && row < count() ? m_rows[row] : QVariantMap();
}

int KeyedListModel::indexOfKey(const QVariant& key) const {
    const QString text = key.toString();
    for (int i = 0; i < count(); ++i) {
        if (keyOf(m_rows[i]) == text)
            return i;
    }
    return -1;
}

int KeyedListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int r = role - Qt::UserRole - 1;
    if (r < 0 || r >= m_roles.size())
        return {};
    return m_rows[index.row()].value(m_roles[r]);
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int r = 0; r < m_roles.size(); ++r)
        names.insert(Qt::UserRole + 1 + r, m_roles[r].toUtf8());
    return names;
}

} // namespace quorva
