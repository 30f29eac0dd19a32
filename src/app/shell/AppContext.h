#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"

class QQmlEngine;
class QJSEngine;

namespace quorva {

// What every view reaches: the application state and its QML-callable commands. The process (or a
// test) builds one and installs it before the first view is created; views see it as the `App`
// singleton.
class AppContext : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(quorva::AppState* state READ state CONSTANT)
    Q_PROPERTY(quorva::AppStateCommands* commands READ commands CONSTANT)
    Q_PROPERTY(int runningTimerCount READ runningTimerCount NOTIFY runningTimerCountChanged)

public:
    AppContext(AppState& state, AppStateCommands& commands, QObject* parent = nullptr);
    ~AppContext() override;

    AppState* state() const { return &m_state; }
    AppStateCommands* commands() const { return &m_commands; }
    int runningTimerCount() const;

    static void install(AppContext* context);
    static AppContext* installed();
    static AppContext* create(QQmlEngine*, QJSEngine*);

signals:
    void runningTimerCountChanged();

private:
    AppState& m_state;
    AppStateCommands& m_commands;
};

} // namespace quorva
