#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

#include "app/state/AppState.h"

namespace quorva {

// Turns the application becoming active or inactive into what the state needs: the change poll's
// cadence on every change, and on becoming active a repair of sync-conflict copies, then a reload,
// then the update check, strictly one after the other. Activations do not cancel each other.
class ActivationController : public QObject {
    Q_OBJECT

public:
    struct Steps {
        std::function<void(AppState::ScenePhase)> updateCadence;
        std::function<QCoro::Task<>()> resolveConflicts;
        std::function<QCoro::Task<>()> loadData;
        std::function<QCoro::Task<>()> checkForUpdates;
    };

    explicit ActivationController(Steps steps, QObject* parent = nullptr);

    // Follows QGuiApplication::applicationStateChanged from now on (not its current value).
    void followApplicationState();
    void phaseChanged(AppState::ScenePhase phase);

    static AppState::ScenePhase phaseOf(Qt::ApplicationState state);

signals:
    // After the update check of an activation; for tests and diagnostics.
    void activationHandled();

private:
    QCoro::Task<> activate();

    Steps m_steps;
    Qt::ApplicationState m_lastState = Qt::ApplicationInactive;
};

} // namespace quorva
