#include "MiniWindowManager.h"

#include "AllWorkspaces.h"
#include "MiniWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorva {

const QString MiniWindowManager::originKey = QStringLiteral("miniWindowOrigin");

MiniWindowManager::MiniWindowManager(std::shared_ptr<QSettings> defaults, bool testMode, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_testMode(testMode) {}

MiniWindowManager::~MiniWindowManager() {
    if (QObject* open = m_window) {
        open->disconnect(this);
        delete open;
    }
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
    // Floating above everything, it follows the user from workspace to workspace.
    AllWorkspaces::apply(window, true);
    place(window);
    m_window = window;
    // The user closing it by other means (Escape, the window manager) counts as closing. These
    // signals also come from the window's own destruction: it is compared by identity only.
    QObject* const identity = window;
    connect(window, &QWindow::visibleChanged, this, [this, identity](bool visible) {
        if (!visible && m_window == identity)
            close();
    });
    // Every move the window manager reports is kept, so the place survives a crash or a logout.
    for (auto moved : {&QWindow::xChanged, &QWindow::yChanged}) {
        connect(window, moved, this, [this, identity] {
            if (m_window == identity)
                saveOriginIfOpen();
        });
    }
    window->show();
    emit miniWindowStateChanged();
}

void MiniWindowManager::close() {
    saveOriginIfOpen();
    QQuickWindow* open = window();
    m_window = nullptr;
    // A window already being destroyed is only forgotten.
    if (open) {
        open->disconnect(this);
        open->close();
        open->deleteLater();
    }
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
    } else if (const std::optional<QPointF> origin = originFromSetting(input.savedOrigin)) {
        // The screen it was left on, while that screen is still there.
        const QPointF middle = *origin + QPointF(input.windowSize.width() / 2, input.windowSize.height() / 2);
        if (QScreen* left = QGuiApplication::screenAt(middle.toPoint()))
            screen = left;
    }
    if (screen)
        input.screenArea = QRectF(screen->availableGeometry());
    m_pendingPlacement.reset();
    // The origin is the frame's, as the window manager reports it: a window manager that decorates
    // the window anyway keeps it in place rather than shifting it by its title bar each time.
    if (const std::optional<QPointF> origin = placeMiniWindow(input))
        window->setFramePosition(origin->toPoint());
}

void MiniWindowManager::saveOriginIfOpen() {
    const QQuickWindow* open = window();
    // A window not on screen yet (or no longer) has no place the window manager reported.
    if (m_testMode || !open || !open->isVisible())
        return;
    m_defaults->setValue(originKey, originToSetting(open->framePosition()));
}

} // namespace quorva
