/*
 * Builds a small window with a fixed data folder label and a timer count, rewritten whenever the
 * state signals a change.
 */
#include "PlaceholderWindow.h"

#include "app/state/AppState.h"

#include <QVBoxLayout>

namespace quorva {

PlaceholderWindow::PlaceholderWindow(AppState& state, const QString& dataFolder, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setWindowTitle(QStringLiteral("Quorva"));
    auto* layout = new QVBoxLayout(this);
    auto* folder = new QLabel(QStringLiteral("Data folder: %1").arg(dataFolder), this);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folder);
    m_running.setObjectName(QStringLiteral("runningTimersCount"));
    // The layout makes this window the label's parent. As a member, the label is destroyed before
    // the QWidget base deletes its children, so it is not deleted twice.
    layout->addWidget(&m_running);
    connect(&m_state, &AppState::runningTimersChanged, this, &PlaceholderWindow::showRunningCount);
    // The signal reports only later changes, so the first count is filled in here.
    showRunningCount();
    resize(420, 120);
}

void PlaceholderWindow::showRunningCount() {
    m_running.setText(QStringLiteral("Running timers: %1").arg(m_state.runningTimers().size()));
}

} // namespace quorva
