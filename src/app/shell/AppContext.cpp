/*
 * Builds the shell's services around one application state and publishes the context both to C++
 * callers and to QML as a singleton. The constructor first fills in missing options, then creates
 * the services as its own children, since they take those options as arguments. install() sets the
 * context and the application state together, and create() hands the installed context to the QML
 * engine, so installation has to come first.
 */
#include "AppContext.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QTemporaryDir>
#include <QtGlobal>

#include "MainToolbar.h"
#include "MiniWindowManager.h"
#include "NextFrame.h"
#include "StorageSetupController.h"
#include "UpdateCheckService.h"
#include "UpdateManifest.h"
#include "WindowPinManager.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"
#include "app/state/InstalledAppState.h"

namespace quorva {

namespace {
QPointer<AppContext> g_installed;
}

AppContext::AppContext(AppState& state, AppStateCommands& commands, QObject* parent)
    : AppContext(state, commands, ShellOptions{}, parent) {}

AppContext::AppContext(AppState& state, AppStateCommands& commands, ShellOptions options, QObject* parent)
    : QObject(parent), m_state(state), m_commands(commands), m_defaults(std::move(options.defaults)),
      m_testMode(options.testMode) {
    connect(&m_state, &AppState::runningTimersChanged, this, &AppContext::runningTimerCountChanged);
    // A second at most: long enough for any frame, short enough that the history still comes.
    m_state.setViewsDrawn([context = QPointer<AppContext>(this)] {
        // The state keeps this callback and may outlive the context, hence the guarded pointer;
        // once the context is gone the future is ready at once, so nobody waits for a frame.
        return context ? nextFrameOfShownWindows(context, std::chrono::seconds(1))
                       : QtFuture::makeReadyFuture();
    });

    // The folder is held as a member because QTemporaryDir deletes it on destruction, and the
    // settings file has to last as long as the context.
    if (!m_defaults) {
        m_throwAwaySettingsFolder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_shared<QSettings>(
            m_throwAwaySettingsFolder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }
    if (!options.fetcher)
        options.fetcher = std::make_shared<DefaultUpdateManifestFetcher>();
    if (!options.now)
        options.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Read once, here, so the application version must be set before the context is built.
    if (options.version.isEmpty())
        options.version = QCoreApplication::applicationVersion();

    m_storageSetup = new StorageSetupController(
        m_state.storageLocationManager(), [this] { m_state.reinitializeStorage(); }, this);
    connect(&m_state, &AppState::storageChanged, m_storageSetup, &StorageSetupController::refreshSelection);
    // Only an unset optional falls back to the configured address; a URL that was passed in is
    // used even if it is empty.
    m_updateCheck = new UpdateCheckService(
        m_defaults, options.fetcher, options.now, options.version,
        options.manifestURL.value_or(UpdateCheckService::configuredManifestURL()), this);
    m_windowPin = new WindowPinManager(m_defaults, this);
    m_miniWindow = new MiniWindowManager(m_defaults, m_testMode, this);
    // Made after the three services because it takes references to them.
    m_toolbar = new MainToolbar(*m_updateCheck, *m_windowPin, *m_miniWindow, this);
    m_quitGuard = new QuitGuard(
        m_state, [] { QCoreApplication::quit(); }, this);
}

void AppContext::setTrayIconInstalled(bool installed) {
    if (m_trayIconInstalled == installed)
        return;
    m_trayIconInstalled = installed;
    emit trayIconInstalledChanged();
}

int AppContext::runningTimerCount() const {
    return static_cast<int>(m_state.runningTimers().size());
}

AppContext::~AppContext() {
    // Only the installed context clears the globals. If another has been installed since,
    // destroying this one leaves the newer context and its state in place.
    if (g_installed == this) {
        g_installed = nullptr;
        installAppState(nullptr);
    }
}

void AppContext::install(AppContext* context) {
    g_installed = context;
    installAppState(context ? context->state() : nullptr);
}

AppContext* AppContext::installed() {
    return g_installed;
}

AppContext* AppContext::create(QQmlEngine*, QJSEngine*) {
    Q_ASSERT_X(g_installed, "AppContext", "install a context before creating views");
    // The context outlives the engine; QML must not delete it.
    QJSEngine::setObjectOwnership(g_installed, QJSEngine::CppOwnership);
    return g_installed;
}

} // namespace quorva
