#include "TrayController.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// Our own two-tone glyphs rather than the icon theme's symbolic ones: panels are light or dark, and
// X11 trays draw an icon as it is (a mask is not recoloured), so a one-colour glyph vanishes on one
// of them. Idle is a hollow ring with a play mark; running is a filled orange disc with a stop mark.
QIcon timerIcon(bool running) {
    return QIcon(running ? QStringLiteral(":/quorva-tray/timer-running.svg")
                         : QStringLiteral(":/quorva-tray/timer-idle.svg"));
}

} // namespace

TrayController::TrayController() : m_menu(std::make_unique<QMenu>()) {
    m_menu->setObjectName(QStringLiteral("quorvaTrayMenu"));
    m_startAction = m_menu->addAction(QStringLiteral("Start Timer"));
    m_startAction->setObjectName(QStringLiteral("trayStartTimer"));
    m_stopAllAction = m_menu->addAction(QStringLiteral("Stop All Timers"));
    m_stopAllAction->setObjectName(QStringLiteral("trayStopAllTimers"));
    m_menu->addSeparator();
    m_openAction = m_menu->addAction(QStringLiteral("Open Quorva"));
    m_openAction->setObjectName(QStringLiteral("trayOpenMainWindow"));

    connect(m_startAction, &QAction::triggered, this, [this] {
        if (QuorvaTrayDelegate* target = delegate())
            target->trayStartTimer();
    });
    connect(m_stopAllAction, &QAction::triggered, this, [this] {
        if (QuorvaTrayDelegate* target = delegate())
            target->trayStopAllTimers();
    });
    connect(m_openAction, &QAction::triggered, this, [this] {
        if (QuorvaTrayDelegate* target = delegate())
            target->trayOpenMainWindow();
    });
    // The menu reflects the flags at the moment it opens, whatever changed them.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayController::updateMenu);
    updateMenu();
}

TrayController::~TrayController() = default;

void TrayController::install(QObject* delegate) {
    m_delegate = delegate;
    if (m_statusItem)
        return;
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setObjectName(QStringLiteral("quorvaTrayButton"));
    m_statusItem->setContextMenu(m_menu.get());
    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { statusItemActivated(reason); });
    updateIcon();
    m_statusItem->show();
}

void TrayController::uninstall() {
    if (!m_statusItem)
        return;
    m_statusItem->hide();
    delete m_statusItem;
    m_statusItem = nullptr;
}

void TrayController::setRunning(bool running) {
    m_running = running;
    updateIcon();
    updateMenu();
}

void TrayController::setCanStart(bool canStart) {
    m_canStart = canStart;
    updateMenu();
}

QuorvaTrayDelegate* TrayController::delegate() const {
    return qobject_cast<QuorvaTrayDelegate*>(m_delegate.data());
}

void TrayController::statusItemActivated(int reason) {
    // The context menu opens by itself; only a plain click toggles the mini window.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    const QRectF frame = m_statusItem ? QRectF(m_statusItem->geometry()) : QRectF();
    if (QuorvaTrayDelegate* target = delegate())
        target->trayToggleMiniWindow(frame);
}

void TrayController::updateIcon() {
    if (!m_statusItem)
        return;
    m_statusItem->setIcon(timerIcon(m_running));
    m_statusItem->setToolTip(m_running ? QStringLiteral("Quorva: timers running") : QStringLiteral("Quorva"));
}

void TrayController::updateMenu() {
    m_startAction->setEnabled(m_canStart);
    m_stopAllAction->setEnabled(m_running);
}
