/*
 * Keeps a flat list of rows in step with each new list by applying the smallest kinds of change a
 * view understands: single-row removes, moves and inserts, then per-role value updates. Incoming
 * rows are first reduced to one per key, the key lists are compared, and the resulting edits are
 * replayed on the stored rows between Qt's begin and end calls. Role ids are positions in the role
 * list, which is why that list is fixed once.
 */
#include "KeyedListModel.h"

#include "KeyedEdits.h"

namespace quorva {

KeyedListModel::KeyedListModel(QObject* parent) : QAbstractListModel(parent) {}

KeyedListModel::KeyedListModel(QString keyRole, QStringList roles, QObject* parent)
    : QAbstractListModel(parent), m_keyRole(std::move(keyRole)) {
    setRoles(roles);
}

// Stored rows are not touched: keys are read from the rows at each use, so the new role counts
// from the next lookup or setRows().
void KeyedListModel::setKeyRole(const QString& role) {
    if (m_keyRole == role)
        return;
    m_keyRole = role;
    emit keyRoleChanged();
}

// The first non-empty list wins. An empty one is ignored and leaves the roles to be taken from the
// first row.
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

// Keys are compared as text, so 7 and "7" are the same key. Rows without the key role all get the
// empty key, and setRows() keeps only the first of them.
QString KeyedListModel::keyOf(const QVariantMap& row) const {
    return row.value(m_keyRole).toString();
}

void KeyedListModel::setRows(const QList<QVariantMap>& incoming) {
    // QVariantMap returns its keys sorted, so derived roles are in alphabetical order. An empty
    // list fixes nothing.
    if (!m_rolesFixed && !incoming.isEmpty()) {
        QStringList names = incoming.first().keys();
        if (!names.contains(m_keyRole))
            names.prepend(m_keyRole);
        setRoles(names);
    }

    QList<QString> incomingKeys;
    incomingKeys.reserve(incoming.size());
    for (const QVariantMap& row : incoming)
        incomingKeys.append(keyOf(row));
    const QList<QString> keys = uniqueKeys(incomingKeys);
    QList<QVariantMap> wanted;
    wanted.reserve(keys.size());
    // Picks the row behind each unique key, so that wanted[i] belongs to keys[i]. For keys a, b,
    // a, c the second a is skipped because c is expected by then.
    for (int i = 0, next = 0; i < incoming.size() && next < keys.size(); ++i) {
        if (incomingKeys[i] == keys[next]) {
            wanted.append(incoming[i]);
            ++next;
        }
    }
    QList<QString> currentKeys;
    currentKeys.reserve(m_rows.size());
    for (const QVariantMap& row : m_rows)
        currentKeys.append(keyOf(row));

    const int before = count();
    // Each edit's indexes hold only after the edits before it. From a, b, c to c, a, d: remove row
    // 1, move row 1 to 0, insert d at 2.
    const QList<KeyedEdit> edits = keyedEdits(currentKeys, keys);
    for (const KeyedEdit& edit : edits) {
        switch (edit.kind) {
        case KeyedEdit::Kind::remove:
            beginRemoveRows({}, edit.from, edit.from);
            m_rows.removeAt(edit.from);
            endRemoveRows();
            break;
        case KeyedEdit::Kind::move:
            // Always a move up: the destination is the row before which the moved row lands.
            beginMoveRows({}, edit.from, edit.from, {}, edit.to);
            m_rows.move(edit.from, edit.to);
            endMoveRows();
            break;
        case KeyedEdit::Kind::insert:
            beginInsertRows({}, edit.to, edit.to);
            m_rows.insert(edit.to, wanted[edit.source]);
            endInsertRows();
            break;
        }
    }
    bool changed = !edits.isEmpty();
    // Rows now stand in the order of wanted, so indexes match. updateRow() comes first in the
    // expression so that it runs for each row even once changed is true.
    for (int i = 0; i < wanted.size(); ++i)
        changed = updateRow(i, wanted[i]) || changed;

    // Compares net counts: one row removed and another inserted emits rowsChanged but not
    // countChanged.
    if (count() != before)
        emit countChanged();
    if (changed)
        emit rowsChanged();
}

// True means the key was found, even if the values were equal and nothing was emitted.
bool KeyedListModel::replaceRow(const QVariantMap& row) {
    const int at = indexOfKey(keyOf(row));
    if (at < 0)
        return false;
    if (updateRow(at, row))
        emit rowsChanged();
    return true;
}

// A difference only in keys that are not roles still stores the row and returns true, but emits no
// dataChanged.
bool KeyedListModel::updateRow(int index, const QVariantMap& row) {
    if (m_rows[index] == row)
        return false;
    QList<int> changedRoles;
    for (int r = 0; r < m_roles.size(); ++r) {
        if (m_rows[index].value(m_roles[r]) != row.value(m_roles[r]))
            changedRoles.append(Qt::UserRole + 1 + r);
    }
    m_rows[index] = row;
    if (!changedRoles.isEmpty())
        emit dataChanged(this->index(index), this->index(index), changedRoles);
    return true;
}

// An index out of range gives an empty map, so the -1 from indexOfKey() can be passed straight in.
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

int KeyedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Reverses the numbering used in roleNames() and updateRow(); the three must change together.
    // Built-in roles such as Qt::DisplayRole come out negative and give an invalid value.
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
