#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace quorva {

class AppState;

// What the main and mini windows need beyond the shared commands: reporting a failure as a toast.
class MainCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MainCommands(QObject* parent = nullptr);

    Q_INVOKABLE void reportError(const QString& message);

private:
    QPointer<AppState> m_state;
};

// Starts a timer from the new-timer sheet: one start at a time, so a double activation cannot
// create the tag or the timer twice. The tag name is trimmed; the comment is passed as typed.
class NewTimerStarter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    explicit NewTimerStarter(QObject* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // False, and nothing happens, while a start is under way.
    Q_INVOKABLE bool start(const QString& tagInput, const QString& comment);

signals:
    void busyChanged();
    void started();
    void failed(const QString& message);

private:
    QCoro::Task<> run(QString tagInput, QString comment);
    void setBusy(bool busy);

    QPointer<AppState> m_state;
    bool m_busy = false;
};

} // namespace quorva
