#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <memory>

#include "TrayBridge.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray plug-in's one object: owns the status icon and its menu and forwards every click to the
// application's delegate, which it never keeps alive.
class TrayController : public QObject, public QuorvaTrayPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvaTrayPlugin_iid FILE "tray.json")
    Q_INTERFACES(QuorvaTrayPlugin)

public:
    TrayController();
    ~TrayController() override;

    void install(QObject* delegate) override;
    void uninstall() override;
    void setRunning(bool running) override;
    void setCanStart(bool canStart) override;

private:
    QuorvaTrayDelegate* delegate() const;
    void statusItemActivated(int reason);
    void updateIcon();
    void updateMenu();

    // A child while installed, so the host and tests find it as "quorvaTrayButton".
    QSystemTrayIcon* m_statusItem = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_startAction = nullptr;
    QAction* m_stopAllAction = nullptr;
    QAction* m_openAction = nullptr;
    QPointer<QObject> m_delegate;
    bool m_running = false;
    bool m_canStart = true;
};
