/*
 * A list model of variant maps identified by the text of one key role. setRows turns the current
 * list into the new one through the edits of mainKeyedEdits, then refreshes changed contents, so
 * views keep the rows whose keys remain. replaceRow changes one row in place.
 */
#include "MainKeyedListModel.h"

#include "MainKeyedDiff.h"

namespace quorva {

MainKeyedListModel::MainKeyedListModel(QByteArray keyRole, QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_keyRole(std::move(keyRole)), m_roles(std::move(roles)) {
    // The key role must be exposed too. With key "id" and roles {"name"}, "id" takes Qt::UserRole
    // and "name" the number after it.
    if (!m_roles.contains(m_keyRole))
        m_roles.prepend(m_keyRole);
}

int MainKeyedListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MainKeyedListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Reverses the numbering of roleNames(): a role's number is its position in m_roles plus
    // Qt::UserRole.
    const int roleIndex = role - Qt::UserRole;
    if (roleIndex < 0 || roleIndex >= m_roles.size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_roles[roleIndex]));
}

QHash<int, QByteArray> MainKeyedListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles[i]);
    return names;
}

QString MainKeyedListModel::keyOf(const QVariantMap& row) const {
    return row.value(QString::fromLatin1(m_keyRole)).toString();
}

void MainKeyedListModel::setRows(const QList<QVariantMap>& incoming) {
    QList<QVariantMap> rows;
    QList<QString> keys;
    QSet<QString> seen;
    for (const QVariantMap& row : incoming) {
        const QString key = keyOf(row);
        // The first row with a key wins. Rows lacking the key role share the empty key, so only
        // the first of them stays.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        rows.append(row);
        keys.append(key);
    }
    QList<QString> currentKeys;
    for (const QVariantMap& row : m_rows)
        currentKeys.append(keyOf(row));
    const int countBefore = count();

    // Each edit is applied at once, so its indexes refer to the list as the edits before it left
    // it; the order must be kept. From A, B, C to C, A: removing 1 leaves A, C, and moving 1 to 0
    // gives C, A.
    for (const MainKeyedEdit& edit : mainKeyedEdits(currentKeys, keys)) {
        switch (edit.kind) {
        case MainKeyedEdit::Kind::remove:
            beginRemoveRows({}, edit.from, edit.from);
            m_rows.removeAt(edit.from);
            endRemoveRows();
            break;
        case MainKeyedEdit::Kind::move:
            // A move up: the destination is the row before which the moved row lands.
            beginMoveRows({}, edit.from, edit.from, {}, edit.to);
            // Both calls can take the same target only because the row moves up; moving down,
            // beginMoveRows would need one more.
            m_rows.move(edit.from, edit.to);
            endMoveRows();
            break;
        case MainKeyedEdit::Kind::insert:
            beginInsertRows({}, edit.to, edit.to);
            m_rows.insert(edit.to, rows[edit.source]);
            endInsertRows();
            break;
        }
    }
    // By now keys and order match the new rows, so equal positions hold the same key and only
    // contents can differ.
    for (int i = 0; i < rows.size(); ++i) {
        if (m_rows[i] != rows[i]) {
            m_rows[i] = rows[i];
            emit dataChanged(index(i), index(i));
        }
    }
    // Compares the totals: one removal plus one insertion leaves the count, and its bindings,
    // alone.
    if (count() != countBefore)
        emit countChanged();
}

bool MainKeyedListModel::replaceRow(const QVariantMap& row) {
    // An unknown key adds nothing and returns false; a known but identical row returns true
    // without a signal.
    const int at = indexOfKey(keyOf(row));
    if (at < 0)
        return false;
    if (m_rows[at] != row) {
        m_rows[at] = row;
        emit dataChanged(index(at), index(at));
    }
    return true;
}

int MainKeyedListModel::indexOfKey(const QString& key) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (keyOf(m_rows[i]) == key)
            return i;
    return -1;
}

QVariantMap MainKeyedListModel::get(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row] : QVariantMap();
}

} // namespace quorva
