#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// A list of rows (maps of role name to value) that is replaced as a whole but updated by key: rows
// whose key stays keep their delegates (and the state inside them, such as a text being edited);
// only rows that came, went or moved are inserted, removed or moved, and changed values are
// reported per role. Controllers call setRows() with every new list; views bind to it:
//
//   KeyedListModel { id: timers; keyRole: "recordId"; roles: ["recordId", "title", "start"] }
//   ListView { model: controller.timers; delegate: Label { required property string title; text: title } }
//
// QML does not allow a required property called "id", so name the key role something else when
// delegates use required properties (model.id works either way).
// The role names are fixed by `roles`, or else by the keys of the first row ever set; keys added to
// later rows that are not roles are ignored. A key that appears twice keeps its first row.
// Feature models derive from it and call setRows() from their own sources. They name it with its
// namespace (public quorva::KeyedListModel): Qt 6.4's type registration finds a base class only by
// its full name, and without one the QML tools know nothing of count, rows or the row signals.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString keyRole READ keyRole WRITE setKeyRole NOTIFY keyRoleChanged)
    Q_PROPERTY(QStringList roles READ roles WRITE setRoles NOTIFY rolesChanged)
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit KeyedListModel(QObject* parent = nullptr);
    KeyedListModel(QString keyRole, QStringList roles, QObject* parent = nullptr);

    QString keyRole() const { return m_keyRole; }
    void setKeyRole(const QString& role);
    QStringList roles() const { return m_roles; }
    // Only before the first rows are set; later calls are ignored.
    void setRoles(const QStringList& roles);

    QVariantList rows() const;
    void setRows(const QVariantList& rows);
    void setRows(const QList<QVariantMap>& rows);
    int count() const { return static_cast<int>(m_rows.size()); }
    // Replaces the row with the same key where it stands; false when there is none.
    bool replaceRow(const QVariantMap& row);

    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE int indexOfKey(const QVariant& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void keyRoleChanged();
    void rolesChanged();
    void rowsChanged();
    void countChanged();

private:
    QString keyOf(const QVariantMap& row) const;
    // Reports the roles whose values differ; true when any did.
    bool updateRow(int index, const QVariantMap& row);

    QString m_keyRole = QStringLiteral("id");
    QStringList m_roles;
    bool m_rolesFixed = false;
    QList<QVariantMap> m_rows;
};

} // namespace quorva
