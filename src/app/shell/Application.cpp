#include "Application.h"

#include "ActivationController.h"
#include "AppContext.h"
#include "ButtonKeys.h"
#include "ColorScheme.h"
#include "FirstFrameWarmUp.h"
#include "Icons.h"
#include "MainWindowPlace.h"
#include "MiniWindowManager.h"
#include "QuitSignals.h"
#include "RendererChoice.h"
#include "SessionBusLookup.h"
#include "SingleInstance.h"
#include "TestStorageLocation.h"
#include "UpdateCheckService.h"
#include "UpdateSettingsServices.h"
#include "WindowPinManager.h"
#include "WindowRaising.h"
#include "WindowSnapshots.h"
#include "app/editor/QuitAfterEdits.h"
#include "app/intents/ShownFolder.h"
#include "app/intents/WidgetIntentHost.h"
#include "app/intents/WidgetIntentService.h"
#include "app/settings/SettingsServices.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"
#include "app/tray/TrayIconManager.h"
#include "shared/tracking/NotificationCenter.h"
#include "shared/tracking/StorageLocationManager.h"
#include "shared/utilities/Logger.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace quorva {

namespace {

constexpr int pinDelayMs = 100;

// How long quitting waits for the storage work queued before it.
constexpr int quitGraceMs = 3000;

QQuickWindow* createMiniWindow(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData("import Quorva\nMiniTimerWindow {}", QUrl());
    QObject* object = component.create();
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qCWarning(AppLogger::app, "Cannot create the mini-timer window: %s",
                  qUtf8Printable(component.errorString()));
        delete object;
    }
    return window;
}

// Another launch holds the claim to be this user's application but may not have its socket open
// yet: it is asked to show its window once it has.
int handOverToStartingInstance(const QString& socketName) {
    if (handOverToRunningInstance(socketName, 15000))
        qCWarning(AppLogger::app, "Quorva is already running; showed its window");
    else
        qCWarning(AppLogger::app, "Quorva is already starting, but its window did not answer");
    return 0;
}

// The data folder this launch shows: the one a --test-storage launch names, else the user's own.
struct LaunchLocation {
    bool testMode = false;
    std::unique_ptr<TestStorageLocation> testLocation;
    StorageLocationManagerProtocol& location;
};

LaunchLocation launchLocation(const QStringList& arguments) {
    const bool testMode = std::any_of(arguments.begin(), arguments.end(), [](const QString& a) {
        return a.startsWith(QStringLiteral("--test-storage="));
    });
    std::unique_ptr<TestStorageLocation> testLocation;
    if (const std::optional<QString> folder = TestStorageLocation::folderFromArguments(arguments))
        testLocation = std::make_unique<TestStorageLocation>(*folder);
    StorageLocationManagerProtocol& location =
        testLocation ? static_cast<StorageLocationManagerProtocol&>(*testLocation)
                     : StorageLocationManager::shared();
    return {testMode, std::move(testLocation), location};
}

// The settings read these as they are made, and follow them from then on.
void installSettingsServices(TrayIconManager& tray, AppContext& context) {
    SettingsServices services;
    services.reconcileTray = [&tray] { tray.reconcile(); };
    provideUpdateCheck(services, *context.updateCheck());
    SettingsServices::install(services);
}

void prepareEngine(QQmlApplicationEngine& engine, QApplication& application, AppContext& context) {
    // The Quorva module is compiled into the program; its qmldir lives in the resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Quit and closing the window without a tray end the program only once the edits typed just
    // before are written; the program quits when asked to, never merely because its last window
    // closed (with the tray icon it lives on).
    context.quitGuard()->takeQuitFrom(engine);
    application.setQuitOnLastWindowClosed(false);
    context.miniWindow()->setWindowFactory([&engine] { return createMiniWindow(engine); });
}

// Made hidden, so that it first shows where it was left; its views load (on the QML loader thread)
// while `warmUp` ends, and are made once it has. Nothing when it could not be made.
QQuickWindow* loadMainWindow(QQmlEngine& engine, FirstFrameWarmUp& warmUp) {
    QQmlComponent component(&engine);
    component.setData("import Quorva\nMainWindow {}", QUrl());
    warmUp.finish();
    QObject* object = component.isReady() ? component.beginCreate(engine.rootContext()) : nullptr;
    if (object) {
        object->setProperty("visible", false);
        component.completeCreate();
    }
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qCWarning(AppLogger::app, "Cannot make the main window: %s", qUtf8Printable(component.errorString()));
        delete object;
    }
    return window;
}

void connectMainWindow(QQuickWindow& mainWindow, QApplication& application, AppContext& context,
                       WidgetIntentHost& host) {
    context.windowPin()->setMainWindow(&mainWindow);
    QTimer::singleShot(pinDelayMs, &context, [&context] {
        if (context.windowPin()->isPinned())
            context.windowPin()->updateWindowLevel();
    });
    QObject::connect(&host, &WidgetIntentHost::showMainWindowRequested, &mainWindow,
                     [window = &mainWindow] { bringWindowForward(window); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &context,
                     [&context] { context.miniWindow()->saveOriginIfOpen(); });
}

ActivationController::Steps activationSteps(AppState& state, AppContext& context) {
    return {
        [&state](AppState::ScenePhase phase) { state.updateChangeMonitorCadence(phase); },
        [&state] { return state.resolveConflictsIfNeeded(); },
        [&state] { return state.loadData(); },
        [&context] { return context.updateCheck()->checkForUpdatesIfNeeded(); },
    };
}

// The tray icon: its click toggles the mini window at the icon, "Open Quorva" shows this
// window, and while it is installed closing the window only hides it.
void attachTray(TrayIconManager& tray, QQuickWindow& mainWindow, AppState& state, AppContext& context) {
    tray.setMiniWindowToggle([&context](const QRectF& frame) { context.miniWindow()->toggle(frame); });
    tray.setMainWindowOpener([window = &mainWindow] { bringWindowForward(window); });
    QObject::connect(&tray, &TrayIconManager::installedChanged, &context, &AppContext::setTrayIconInstalled);
    context.setTrayAvailability([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    tray.attach(&state);
}

// The process ends here rather than taking down its windows, views, tray plug-in and caches one
// by one, which kept a quit waiting for seconds with nothing to save. What has to outlive it is
// made safe first: the edits typed into the windows were written before quitting
// (quitAfterPendingEdits); the shown folder ends its storage (ShownFolder::end); the settings go to
// disk. Work on the shared threads (a report, an import file being read) writes nothing of the
// user's and ends with the process.
[[noreturn]] void endProcess(int exitCode, ShownFolder& shown, MainWindowPlace& mainWindowPlace,
                             AppContext& context) {
    exitCode = shown.end(exitCode, quitGraceMs);
    mainWindowPlace.keepSettlingChange();
    context.defaults()->sync();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quorva"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorva.dev"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorva"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVA_VERSION));
}

void applyViewLook() {
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    ColorScheme::applyFromEnvironment();
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
    Icons::useIconTheme();
    ButtonKeys::install();
}

int runApplication(int argc, char** argv) {
    RendererChoice::prepareWindowSystem();
    SessionBusLookup::skipFutileAutolaunch();
    FirstFrameWarmUp warmUp;
    QApplication application(argc, argv);
    setApplicationIdentity();
    applyViewLook();
    warmUp.applicationMade();
    // However this function ends, the warm-up has ended before the application object does.
    const auto endWarmUp = qScopeGuard([&warmUp] { warmUp.finish(); });
    QGuiApplication::setDesktopFileName(QStringLiteral("quorva"));
    RendererChoice::apply();

    // One application per user: a second launch shows the first one's window instead.
    const QString socketName = WidgetIntentHost::defaultSocketName();
    if (raiseRunningInstance(socketName, 1000)) {
        qCWarning(AppLogger::app, "Quorva is already running; showed its window");
        return 0;
    }
    // Another launch may be starting at this very moment, its socket not yet open.
    const InstanceLock instanceLock(socketName);
    if (!instanceLock.isHeld())
        return handOverToStartingInstance(socketName);

    const LaunchLocation launch = launchLocation(QCoreApplication::arguments());
    ShownFolder shown(launch.location, !launch.testLocation, socketName);
    AppState& state = shown.state();
    AppStateCommands commands(state);
    ShellOptions options;
    options.defaults = std::make_shared<QSettings>();
    options.testMode = launch.testMode;
    AppContext context(state, commands, options);
    AppContext::install(&context);

    WidgetIntentHost& host = shown.host();
    if (!shown.listen())
        qCWarning(AppLogger::app, "Shortcuts and widget actions will not reach this instance");

    TrayIconManager& tray = TrayIconManager::shared();
    installSettingsServices(tray, context);
    const auto uninstallServices = qScopeGuard([] { SettingsServices::install({}); });

    // A logout, a shutdown or a plain `kill` ends the program as Quit does. Queued: the keys that
    // arrived with the signal reach their fields first, so that what was typed last is written too.
    QuitSignals quitSignals;
    QQmlApplicationEngine engine;
    prepareEngine(engine, application, context);
    QObject::connect(&quitSignals, &QuitSignals::received, context.quitGuard(), &QuitGuard::quitWithoutAsking,
                     Qt::QueuedConnection);
    QQuickWindow* mainWindow = loadMainWindow(engine, warmUp);
    if (!mainWindow)
        return 1;
    MainWindowPlace mainWindowPlace(context.defaults(), launch.testMode);
    mainWindowPlace.restoreAndShow(mainWindow);
    connectMainWindow(*mainWindow, application, context, host);

    ActivationController activation(activationSteps(state, context));
    activation.followApplicationState();
    attachTray(tray, *mainWindow, state, context);

    // scripts/screenshots: picture every window once the data is on screen, then quit.
    std::unique_ptr<WindowSnapshots> snapshots = WindowSnapshots::fromEnvironment(context, *mainWindow);

    const int exitCode = application.exec();
    endProcess(exitCode, shown, mainWindowPlace, context);
}

} // namespace quorva
