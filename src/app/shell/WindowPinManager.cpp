#include "WindowPinManager.h"

#include "AllWorkspaces.h"
#include "WindowRaising.h"

namespace quorva {

const QString WindowPinManager::isPinnedKey = QStringLiteral("windowPinned");

WindowPinManager::WindowPinManager(std::shared_ptr<QSettings> defaults, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)) {
    m_isPinned = m_defaults->value(isPinnedKey, false).toBool();
}

void WindowPinManager::setPinned(bool pinned) {
    const bool changed = m_isPinned != pinned;
    m_isPinned = pinned;
    m_defaults->setValue(isPinnedKey, pinned);
    if (changed)
        emit isPinnedChanged();
}

void WindowPinManager::toggle() {
    setPinned(!m_isPinned);
    updateWindowLevel();
}

void WindowPinManager::setMainWindow(QWindow* window) {
    m_mainWindow = window;
}

void WindowPinManager::updateWindowLevel() {
    if (!m_mainWindow)
        return;
    if (m_mainWindow->flags().testFlag(Qt::WindowStaysOnTopHint) == m_isPinned)
        return;
    // Changing the flags of a shown window re-creates its platform window, which hides it.
    const bool wasVisible = m_mainWindow->isVisible();
    m_mainWindow->setFlag(Qt::WindowStaysOnTopHint, m_isPinned);
    // A pinned window is kept in sight on every workspace, as the mini window is.
    AllWorkspaces::apply(m_mainWindow, m_isPinned);
    if (wasVisible)
        showWindowAsItWas(m_mainWindow);
}

} // namespace quorva
