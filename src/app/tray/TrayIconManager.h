#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "TrayBridge.h"

class QJSEngine;
class QQmlEngine;

namespace quorva {

class AppState;

// The application's side of the tray icon: loads the plug-in once, installs or removes its icon to
// match the "showTrayIcon" setting, tells it whether timers run and whether one can start, and
// answers its clicks. The plug-in
// is never unloaded; switching the icon off only uninstalls it.
class TrayIconManager : public QObject, public QuorvaTrayDelegate {
    Q_OBJECT
    Q_INTERFACES(QuorvaTrayDelegate)
    QML_ELEMENT
    QML_SINGLETON

public:
    using PluginLoader = std::function<QObject*()>;

    explicit TrayIconManager(QObject* parent = nullptr);
    ~TrayIconManager() override;

    static TrayIconManager& shared();
    static TrayIconManager* create(QQmlEngine*, QJSEngine*);

    // Hands over the state whose running timers drive the icon and whose commands the menu runs.
    // The same state a second time changes nothing.
    void attach(AppState* state);
    // Brings the icon in line with the setting; the settings sheet calls it after its switch.
    Q_INVOKABLE void reconcile();

    // What the icon's click and "Open Quorva" do; the shell sets them once its windows exist.
    void setMiniWindowToggle(std::function<void(const QRectF&)> toggle) {
        m_toggleMiniWindow = std::move(toggle);
    }
    void setMainWindowOpener(std::function<void()> open) { m_openMainWindow = std::move(open); }

    // Where the plug-in is looked for: next to the application program (the build tree), then
    // lib/quorva of the installation prefix.
    static QStringList candidatePaths();
    // Loads the first candidate whose instance answers QuorvaTrayPlugin; nullptr (logged) otherwise.
    static QObject* loadPlugin(const QStringList& candidates);
    // True when the process was started on a test folder ("--test-storage=..."): no tray at all.
    static bool isTestMode();
    // The "showTrayIcon" setting; on while it was never stored.
    static bool isEnabled();

    // Test seams: another way to obtain the plug-in, and test mode without a launch argument.
    void setPluginLoader(PluginLoader loader) { m_loader = std::move(loader); }
    void setTestMode(bool testMode) { m_testMode = testMode; }
    QObject* plugin() const { return m_plugin; }
    bool isInstalled() const { return m_installed; }

    void trayToggleMiniWindow(const QRectF& statusItemFrame) override;
    void trayStartTimer() override;
    void trayStopAllTimers() override;
    void trayOpenMainWindow() override;

signals:
    // The icon was installed or removed.
    void installedChanged(bool installed);

private:
    QuorvaTrayPlugin* pluginInterface() const;
    void setInstalled(bool installed);
    // Whether timers run and whether one can start, as the icon and menu show them.
    void pushState();

    PluginLoader m_loader;
    bool m_testMode;
    // Owned by its loader (or the test) for the life of the process.
    QObject* m_plugin = nullptr;
    QPointer<AppState> m_appState;
    QMetaObject::Connection m_runningConnection;
    QMetaObject::Connection m_storageConnection;
    bool m_installed = false;
    std::function<void(const QRectF&)> m_toggleMiniWindow;
    std::function<void()> m_openMainWindow;
};

} // namespace quorva
