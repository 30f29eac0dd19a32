/*
 * Puts the main window back at its saved frame and stores the frame again as it changes.
 * restoreAndShow reads and clamps the setting, then ties the window's geometry and state signals
 * to one timer, whose timeout runs remember. The last known frame is shared by both, so that
 * unchanged values are not written again.
 */
#include "MainWindowPlace.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorva {

const QString MainWindowPlace::frameKey = QStringLiteral("mainWindowFrame");

MainWindowPlace::MainWindowPlace(std::shared_ptr<QSettings> defaults, bool testMode, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_testMode(testMode) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &MainWindowPlace::remember);
}

MainWindowPlace::~MainWindowPlace() {
    keepSettlingChange();
}

void MainWindowPlace::keepSettlingChange() {
    if (!m_settle.isActive())
        return;
    m_settle.stop();
    remember();
}

void MainWindowPlace::restoreAndShow(QWindow* window) {
    m_window = window;
    std::optional<WindowFrame> saved;
    if (!m_testMode)
        saved = windowFrameFromSetting(m_defaults->value(frameKey));
    if (saved) {
        QList<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas.append(screen->availableGeometry());
        // The primary screen first: a frame on no screen (one since unplugged) goes there.
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            areas.prepend(primary->availableGeometry());
        const WindowFrame placed = clampWindowFrame(*saved, areas);
        window->resize(placed.contentSize);
        window->setFramePosition(placed.frame.topLeft());
        m_last = placed;
    }
    if (!m_testMode) {
        // Connected after the resize and move above, so these do not start the timer themselves.
        // Each signal restarts it: changes at 0, 100 and 200 ms lead to one remember at about 450
        // ms.
        for (auto changed :
             {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
            connect(window, changed, &m_settle, qOverload<>(&QTimer::start));
        connect(window, &QWindow::windowStateChanged, &m_settle, qOverload<>(&QTimer::start));
    }
    if (saved && saved->maximized)
        window->showMaximized();
    else
        window->show();
}

void MainWindowPlace::remember() {
    const QWindow* window = m_window;
    if (!window || !window->isVisible())
        return;
    const Qt::WindowStates state = window->windowStates();
    // Neither state has a frame worth returning to, so the last one remembered stays.
    if (state & (Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    // Starts from the last known frame, so maximizing changes only the flag and the normal frame
    // and size survive.
    WindowFrame now = m_last;
    now.maximized = state & Qt::WindowMaximized;
    // A maximized window keeps the frame it returns to.
    if (!now.maximized) {
        now.frame = window->frameGeometry();
        now.contentSize = window->size();
    }
    // The frame is empty when the window was maximized before any normal frame was known; nothing
    // is stored then.
    if (now == m_last || now.frame.isEmpty())
        return;
    m_last = now;
    m_defaults->setValue(frameKey, windowFrameToSetting(now));
}

} // namespace quorva
