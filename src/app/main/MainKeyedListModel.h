#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace quorva {

// A list of rows (maps of role name to value) identified by one key role. New contents arrive as
// a whole list and are applied as removes, moves and inserts, so the rows that stay keep their
// delegates; a row whose values changed reports only that. Duplicate keys keep the first row.
class MainKeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    MainKeyedListModel(QByteArray keyRole, QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap>& rows() const { return m_rows; }
    void setRows(const QList<QVariantMap>& rows);
    // Replaces the row with the same key in place; false when there is none.
    bool replaceRow(const QVariantMap& row);
    Q_INVOKABLE int indexOfKey(const QString& key) const;
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

private:
    QString keyOf(const QVariantMap& row) const;

    QByteArray m_keyRole;
    QList<QByteArray> m_roles;
    QList<QVariantMap> m_rows;
};

} // namespace quorva
