#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quorva {

class AppState;

// The new-tag sheet's state: the typed name and the colour it would get among the current tags.
class AddTagSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString previewColor READ previewColor NOTIFY previewColorChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)

public:
    explicit AddTagSheetController(QObject* parent = nullptr);
    AddTagSheetController(AppState* state, QObject* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    // The colour of `name` (of "tag" while it is empty), used exactly as typed.
    QString previewColor() const;
    // A name of spaces counts: the create command rejects it with its own notice.
    bool canAdd() const;
    // Creates the tag as typed; failures become the app state's notices. `finished` follows
    // either way.
    Q_INVOKABLE void add();

signals:
    void nameChanged();
    void previewColorChanged();
    void canAddChanged();
    void finished();

private:
    QCoro::Task<> create(QString name);

    QPointer<AppState> m_state;
    QString m_name;
};

} // namespace quorva
