#include "Application.h"

#include "ActivationController.h"
#include "AppContext.h"
#include "Icons.h"
#include "MiniWindowManager.h"
#include "RendererChoice.h"
#include "SingleInstance.h"
#include "TestStorageLocation.h"
#include "UpdateCheckService.h"
#include "WindowPinManager.h"
#include "WindowRaising.h"
#include "WindowSnapshots.h"
#include "app/editor/QuitAfterEdits.h"
#include "app/settings/SettingsServices.h"
#include "app/tray/TrayIconManager.h"
#include "app/intents/WidgetIntentHost.h"
#include "app/intents/WidgetIntentService.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"
#include "shared/tracking/NotificationCenter.h"
#include "shared/tracking/StorageLocationManager.h"
#include "shared/utilities/Logger.h"

#include <QApplication>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTimer>

#include <utility>

namespace quorva {

namespace {

constexpr int pinDelayMs = 100;

QQuickWindow* createMiniWindow(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData("import Quorva\nMiniTimerWindow {}", QUrl());
    QObject* object = component.create();
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qCWarning(AppLogger::app, "Cannot create the mini-timer window: %s", qUtf8Printable(component.errorString()));
        delete object;
    }
    return window;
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
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
    Icons::useIconTheme();
}

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    setApplicationIdentity();
    applyViewLook();
    QGuiApplication::setDesktopFileName(QStringLiteral("quorva"));
    RendererChoice::apply();

    // One application per user: a second launch shows the first one's window instead.
    const QString socketName = WidgetIntentHost::defaultSocketName();
    if (raiseRunningInstance(socketName, 1000)) {
        qCInfo(AppLogger::app, "Quorva is already running; showed its window");
        return 0;
    }

    const QStringList arguments = QCoreApplication::arguments();
    const bool testMode = std::any_of(arguments.begin(), arguments.end(),
                                      [](const QString& a) { return a.startsWith(QStringLiteral("--test-storage=")); });
    std::unique_ptr<TestStorageLocation> testLocation;
    if (const std::optional<QString> folder = TestStorageLocation::folderFromArguments(arguments))
        testLocation = std::make_unique<TestStorageLocation>(*folder);
    StorageLocationManagerProtocol& location =
        testLocation ? static_cast<StorageLocationManagerProtocol&>(*testLocation) : StorageLocationManager::shared();

    AppState state(location);
    AppStateCommands commands(state);
    ShellOptions options;
    options.defaults = std::make_shared<QSettings>();
    options.testMode = testMode;
    AppContext context(state, commands, options);
    AppContext::install(&context);

    // Widget actions arriving on the socket act through this performer, inside this process, on
    // the folder this window shows (a --test-storage launch must never touch the user's own data).
    WidgetIntentService::setLiveFactory([&location] {
        return WidgetIntentService::onFolder(location.storageURL(), NotificationCenter::defaultCenter(),
                                             WidgetIntentService::openAppGroupSettings());
    });
    const auto forgetFolder = qScopeGuard([] { WidgetIntentService::setLiveFactory({}); });
    WidgetIntentHost::setShared(std::make_shared<WidgetIntentService::Host>());
    WidgetIntentHost host(socketName);
    if (!host.listen())
        qCWarning(AppLogger::app, "Shortcuts and widget actions will not reach this instance");

    QQmlApplicationEngine engine;
    // The Quorva module is compiled into the program; its qmldir lives in the resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &application,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    // Quit and closing the window without a tray end the program only once the edits typed just
    // before are written; the program quits when asked to, never merely because its last window
    // closed (with the tray icon it lives on).
    QObject::disconnect(&engine, &QQmlEngine::quit, &application, nullptr);
    QObject::connect(&engine, &QQmlEngine::quit, &application, [&state, quitting = false]() mutable {
        if (std::exchange(quitting, true))
            return;
        quitAfterPendingEdits(state, [] { QCoreApplication::quit(); });
    });
    application.setQuitOnLastWindowClosed(false);
    context.miniWindow()->setWindowFactory([&engine] { return createMiniWindow(engine); });
    engine.loadData("import Quorva\nMainWindow {}");
    auto* mainWindow = engine.rootObjects().isEmpty() ? nullptr
                                                      : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!mainWindow)
        return 1;

    context.windowPin()->setMainWindow(mainWindow);
    QTimer::singleShot(pinDelayMs, &context, [&context] {
        if (context.windowPin()->isPinned())
            context.windowPin()->updateWindowLevel();
    });
    QObject::connect(&host, &WidgetIntentHost::showMainWindowRequested, mainWindow,
                     [mainWindow] { bringWindowForward(mainWindow); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &context,
                     [&context] { context.miniWindow()->saveOriginIfOpen(); });

    ActivationController activation({
        [&state](AppState::ScenePhase phase) { state.updateChangeMonitorCadence(phase); },
        [&state] { return state.resolveConflictsIfNeeded(); },
        [&state] { return state.loadData(); },
        [&context] { return context.updateCheck()->checkForUpdatesIfNeeded(); },
    });
    activation.followApplicationState();

    // The tray icon: its click toggles the mini window at the icon, "Open Quorva" shows this
    // window, and while it is installed closing the window only hides it.
    TrayIconManager& tray = TrayIconManager::shared();
    tray.setMiniWindowToggle([&context](const QRectF& frame) { context.miniWindow()->toggle(frame); });
    tray.setMainWindowOpener([mainWindow] { bringWindowForward(mainWindow); });
    QObject::connect(&tray, &TrayIconManager::installedChanged, &context, &AppContext::setTrayIconInstalled);
    context.setTrayAvailability([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    SettingsServices services = SettingsServices::installed();
    services.reconcileTray = [&tray] { tray.reconcile(); };
    UpdateCheckService* updates = context.updateCheck();
    services.isUpdateCheckAvailable = [updates] { return updates->isAvailable(); };
    services.isUpdateCheckEnabled = [updates] { return updates->isEnabled(); };
    services.setUpdateCheckEnabled = [updates](bool enabled) { updates->setEnabled(enabled); };
    services.availableVersion = [updates] { return updates->availableVersionText(); };
    services.downloadsPage = updates->downloadsPageURL();
    services.updateHost = updates->downloadsPageURL().host();
    SettingsServices::install(services);
    tray.attach(&state);

    // scripts/screenshots: picture every window once the data is on screen, then quit.
    std::unique_ptr<WindowSnapshots> snapshots = WindowSnapshots::fromEnvironment(context, *mainWindow);

    return application.exec();
}

} // namespace quorva
