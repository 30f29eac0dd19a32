/*
 * Passes application state changes on as scene phases, dropping a state that repeats the last one
 * seen. Each phase goes to the cadence step, and an active one also starts a coroutine that awaits
 * the remaining steps in turn. A direct call to phaseChanged() bypasses the duplicate check.
 */
#include "ActivationController.h"

#include <QGuiApplication>
#include <QPointer>

namespace quorva {

ActivationController::ActivationController(Steps steps, QObject* parent)
    : QObject(parent), m_steps(std::move(steps)) {}

AppState::ScenePhase ActivationController::phaseOf(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return AppState::ScenePhase::active;
    case Qt::ApplicationInactive:
        return AppState::ScenePhase::inactive;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        return AppState::ScenePhase::background;
    }
    return AppState::ScenePhase::other;
}

void ActivationController::followApplicationState() {
    m_lastState = QGuiApplication::applicationState();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == m_lastState)
            return;
        m_lastState = state;
        phaseChanged(phaseOf(state));
    });
}

void ActivationController::phaseChanged(AppState::ScenePhase phase) {
    if (m_steps.updateCadence)
        m_steps.updateCadence(phase);
    if (phase == AppState::ScenePhase::active)
        activate();
}

QCoro::Task<> ActivationController::activate() {
    const QPointer<ActivationController> self(this);
    // The coroutine frame keeps its own copy, so the functions and their captures stay alive
    // across the awaits even if the controller is destroyed; `self` then suppresses the signal.
    const Steps steps = m_steps;
    if (steps.resolveConflicts)
        co_await steps.resolveConflicts();
    if (steps.loadData)
        co_await steps.loadData();
    if (steps.checkForUpdates)
        co_await steps.checkForUpdates();
    if (self)
        emit self->activationHandled();
}

} // namespace quorva
