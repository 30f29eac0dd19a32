#pragma once

#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "MainToolbar.h"
#include "MiniWindowManager.h"
#include "QuitGuard.h"
#include "StorageSetupController.h"
#include "UpdateCheckService.h"
#include "WindowPinManager.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"

class QQmlEngine;
class QJSEngine;
class QTemporaryDir;

namespace quorva {

// How the shell's services are made. Every member left empty gets the program's own, except the
// user settings: without them the services keep their settings in a throw-away file, so view tests
// never touch the real ones.
struct ShellOptions {
    std::shared_ptr<QSettings> defaults;
    std::shared_ptr<UpdateManifestFetching> fetcher;
    std::function<QDateTime()> now;
    QString version;
    std::optional<QUrl> manifestURL;
    // Launched with --test-storage=: no remembered window origins, no tray icon.
    bool testMode = false;
};

// What every view reaches, as the `App` singleton:
//   App.state, App.commands                 the application state and its QML-callable commands
//   App.runningTimerCount
//   App.storageSetup                        first-run folder choice (StorageSetupController)
//   App.updateCheck                         the opt-in update check (UpdateCheckService)
//   App.windowPin, App.miniWindow           pinning and the mini-timer window
//   App.toolbar                             the main window's toolbar items (MainToolbar)
//   App.quitGuard                           the question a quit asks while changes are not saved
//   App.requestOpenSettings() / onOpenSettingsRequested   the toolbar's gear asks for the settings
//   App.trayIconInstalled                   set by the tray host; closing the main window then hides
//                                           it instead of quitting
// The process (or a test) builds one and installs it before the first view is created.
class AppContext : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(quorva::AppState* state READ state CONSTANT)
    Q_PROPERTY(quorva::AppStateCommands* commands READ commands CONSTANT)
    Q_PROPERTY(int runningTimerCount READ runningTimerCount NOTIFY runningTimerCountChanged)
    Q_PROPERTY(quorva::StorageSetupController* storageSetup READ storageSetup CONSTANT)
    Q_PROPERTY(quorva::UpdateCheckService* updateCheck READ updateCheck CONSTANT)
    Q_PROPERTY(quorva::WindowPinManager* windowPin READ windowPin CONSTANT)
    Q_PROPERTY(quorva::MiniWindowManager* miniWindow READ miniWindow CONSTANT)
    Q_PROPERTY(quorva::MainToolbar* toolbar READ toolbar CONSTANT)
    Q_PROPERTY(quorva::QuitGuard* quitGuard READ quitGuard CONSTANT)
    Q_PROPERTY(bool isTestMode READ isTestMode CONSTANT)
    Q_PROPERTY(bool trayIconInstalled READ trayIconInstalled WRITE setTrayIconInstalled NOTIFY
                   trayIconInstalledChanged)

public:
    AppContext(AppState& state, AppStateCommands& commands, QObject* parent = nullptr);
    AppContext(AppState& state, AppStateCommands& commands, ShellOptions options, QObject* parent = nullptr);
    ~AppContext() override;

    AppState* state() const { return &m_state; }
    AppStateCommands* commands() const { return &m_commands; }
    int runningTimerCount() const;
    StorageSetupController* storageSetup() const { return m_storageSetup; }
    UpdateCheckService* updateCheck() const { return m_updateCheck; }
    WindowPinManager* windowPin() const { return m_windowPin; }
    MiniWindowManager* miniWindow() const { return m_miniWindow; }
    MainToolbar* toolbar() const { return m_toolbar; }
    QuitGuard* quitGuard() const { return m_quitGuard; }
    bool isTestMode() const { return m_testMode; }
    const std::shared_ptr<QSettings>& defaults() const { return m_defaults; }

    bool trayIconInstalled() const { return m_trayIconInstalled; }
    void setTrayIconInstalled(bool installed);
    // Whether a system tray shows the installed icon now; asked when the main window closes.
    void setTrayAvailability(std::function<bool()> available) { m_trayAvailable = std::move(available); }
    // Closing the main window only hides it while the tray icon can bring it back.
    Q_INVOKABLE bool closingHidesWindow() const {
        return m_trayIconInstalled && (!m_trayAvailable || m_trayAvailable());
    }

    Q_INVOKABLE void requestOpenSettings() { emit openSettingsRequested(); }

    // Installs the state with it (installedAppState()), for the views that need no more.
    static void install(AppContext* context);
    static AppContext* installed();
    static AppContext* create(QQmlEngine*, QJSEngine*);

signals:
    void runningTimerCountChanged();
    void openSettingsRequested();
    void trayIconInstalledChanged();

private:
    AppState& m_state;
    AppStateCommands& m_commands;
    std::unique_ptr<QTemporaryDir> m_throwAwaySettingsFolder;
    std::shared_ptr<QSettings> m_defaults;
    bool m_testMode = false;
    bool m_trayIconInstalled = false;
    std::function<bool()> m_trayAvailable;
    StorageSetupController* m_storageSetup = nullptr;
    UpdateCheckService* m_updateCheck = nullptr;
    WindowPinManager* m_windowPin = nullptr;
    MiniWindowManager* m_miniWindow = nullptr;
    MainToolbar* m_toolbar = nullptr;
    QuitGuard* m_quitGuard = nullptr;
};

} // namespace quorva
