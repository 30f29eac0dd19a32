#include "MiniWindowManager.h"

#include "MiniWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorva {

const QString MiniWindowManager::originKey = QStringLiteral("miniWindowOrigin");

MiniWindowManager::MiniWindowManager(std::shared_ptr<QSettings> defaults, bool testMode, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_testMode(testMode) {}

MiniWindowManager::~MiniWindowManager() {
    if (m_window)
        delete m_window.data();
}

void MiniWindowManager::toggle(std::optional<QRectF> placingNear) {
    if (m_window) {
        close();
        return;
    }
    if (placingNear && !placingNear->isEmpty())
        m_pendingPlacement = placingNear;
    open();
}

void MiniWindowManager::open() {
    QQuickWindow* window = m_factory ? m_factory() : nullptr;
    if (!window)
        return;
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    place(window);
    m_window = window;
    // The user closing it by other means (Escape, the window manager) counts as closing.
    connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
        if (!visible && m_window == window)
            close();
    });
    connect(window, &QWindow::activeChanged, this, [this, window] {
        if (!window->isActive() && m_window == window)
            saveOriginIfOpen();
    });
    window->show();
    emit miniWindowStateChanged();
}

void MiniWindowManager::close() {
    saveOriginIfOpen();
    QQuickWindow* window = m_window;
    m_window = nullptr;
    window->disconnect(this);
    window->close();
    window->deleteLater();
    emit miniWindowStateChanged();
}

void MiniWindowManager::place(QQuickWindow* window) {
    MiniWindowPlacementInput input;
    input.windowSize = window->size();
    input.pendingPlacement = m_pendingPlacement;
    input.testMode = m_testMode;
    if (!m_testMode)
        input.savedOrigin = m_defaults->value(originKey);
    QScreen* screen = window->screen();
    if (m_pendingPlacement) {
        if (QScreen* under = QGuiApplication::screenAt(m_pendingPlacement->center().toPoint()))
            screen = under;
    }
    if (screen)
        input.screenArea = QRectF(screen->availableGeometry());
    m_pendingPlacement.reset();
    if (const std::optional<QPointF> origin = placeMiniWindow(input))
        window->setPosition(origin->toPoint());
}

void MiniWindowManager::saveOriginIfOpen() {
    if (m_testMode || !m_window)
        return;
    m_defaults->setValue(originKey, originToSetting(m_window->position()));
}

} // namespace quorva
