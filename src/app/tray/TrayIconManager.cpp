/*
 * Connects the application state to a tray icon that lives in a separately loaded plug-in. attach
 * stores the state and calls reconcile, which loads the plug-in on first need, installs or
 * uninstalls the icon and pushes the current state; from then on the state's signals call
 * pushState directly. Clicks come back through the tray methods, which act on the state or call
 * the window functions set by the shell. Without a plug-in, state or window function the calls do
 * nothing.
 */
#include "TrayIconManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QJSEngine>
#include <QPluginLoader>
#include <QSettings>

#include "app/state/AppState.h"
#include "shared/utilities/Logger.h"

namespace quorva {

namespace {

const QString pluginFileName = QStringLiteral("libquorvatray.so");

} // namespace

// The default loader is only stored here and runs in reconcile. It uses shared() as parent of the
// plug-in loaders, so running it in this constructor would enter shared() again while its instance
// is still being built.
TrayIconManager::TrayIconManager(QObject* parent)
    : QObject(parent), m_loader([] { return loadPlugin(candidatePaths()); }), m_testMode(isTestMode()) {}

TrayIconManager::~TrayIconManager() = default;

TrayIconManager& TrayIconManager::shared() {
    // Never deleted, so the delegate given to the plug-in and the parent of its loaders last until
    // the process ends.
    static TrayIconManager* instance = new TrayIconManager;
    return *instance;
}

TrayIconManager* TrayIconManager::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine would take ownership of the singleton and delete it along with
    // itself.
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

void TrayIconManager::attach(AppState* state) {
    if (state == m_appState)
        return;
    // Set before reconcile, whose pushState reads it. With a null state the icon is then told that
    // no timer runs and none can start.
    m_appState = state;
    // Otherwise the former state's signals would go on calling pushState.
    QObject::disconnect(m_runningConnection);
    QObject::disconnect(m_storageConnection);
    reconcile();
    if (state) {
        m_runningConnection =
            connect(state, &AppState::runningTimersChanged, this, &TrayIconManager::pushState);
        // Choosing the data folder rebuilds the storage: from then on a timer can start.
        m_storageConnection = connect(state, &AppState::storageChanged, this, &TrayIconManager::pushState);
    }
}

void TrayIconManager::reconcile() {
    if (m_testMode)
        return;
    if (isEnabled()) {
        // A failed load leaves this null, so the next reconcile tries again; a loaded plug-in is
        // kept while the icon is switched off.
        if (!m_plugin)
            m_plugin = m_loader();
        if (!pluginInterface())
            return;
        // Called whenever the setting reads as on, even if the icon is installed already;
        // installedChanged is emitted only on a real change.
        pluginInterface()->install(this);
        setInstalled(true);
        pushState();
    } else if (m_installed) {
        if (QuorvaTrayPlugin* plugin = pluginInterface())
            plugin->uninstall();
        setInstalled(false);
    }
}

QStringList TrayIconManager::candidatePaths() {
    const QDir bin(QCoreApplication::applicationDirPath());
    // Installed, the application program lives in libexec/quorva and the plug-in in lib/quorva.
    return {bin.filePath(pluginFileName), bin.filePath(QStringLiteral("../../lib/quorva/") + pluginFileName),
            bin.filePath(QStringLiteral("../lib/quorva/") + pluginFileName)};
}

QObject* TrayIconManager::loadPlugin(const QStringList& candidates) {
    for (const QString& path : candidates) {
        // The loader stays alive with the process so that the plug-in is never unloaded.
        auto* loader = new QPluginLoader(QDir::cleanPath(path), &shared());
        QObject* instance = loader->instance();
        if (!instance) {
            // Only a loader that gave no instance is deleted. One whose instance has the wrong
            // interface is kept, and the search goes on with the next path.
            delete loader;
            continue;
        }
        if (qobject_cast<QuorvaTrayPlugin*>(instance)) {
            qCInfo(AppLogger::app, "[Tray] loaded %s", qUtf8Printable(loader->fileName()));
            return instance;
        }
        qCCritical(AppLogger::app, "[Tray] principal class does not conform to QuorvaTrayPlugin");
    }
    qCCritical(AppLogger::app, "[Tray] QuorvaTray.bundle not found or failed to load");
    return nullptr;
}

bool TrayIconManager::isTestMode() {
    // The arguments are examined once, on the first call, and the answer holds for the whole
    // process.
    static const bool testMode = [] {
        const QStringList arguments = QCoreApplication::arguments();
        return std::any_of(arguments.cbegin(), arguments.cend(), [](const QString& argument) {
            return argument.startsWith(QStringLiteral("--test-storage="));
        });
    }();
    return testMode;
}

bool TrayIconManager::isEnabled() {
    const QVariant stored = QSettings().value(QStringLiteral("showTrayIcon"));
    // Only a stored yes or no counts; anything else (absent, damaged) leaves the icon on.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // An INI-backed store gives a boolean back as text, so "false" has to be recognised too. The
    // match is exact: "False" or "0" leaves the icon on.
    const QString text = stored.toString();
    return text != QStringLiteral("false");
}

void TrayIconManager::setInstalled(bool installed) {
    if (installed == m_installed)
        return;
    m_installed = installed;
    emit installedChanged(installed);
}

QuorvaTrayPlugin* TrayIconManager::pluginInterface() const {
    return qobject_cast<QuorvaTrayPlugin*>(m_plugin);
}

void TrayIconManager::pushState() {
    QuorvaTrayPlugin* plugin = pluginInterface();
    if (!plugin)
        return;
    // The pointer turns null when the state is destroyed, and both values are then false.
    plugin->setRunning(m_appState && !m_appState->runningTimers().isEmpty());
    plugin->setCanStart(m_appState && m_appState->storageLocationManager().hasSelectedLocation());
}

void TrayIconManager::trayToggleMiniWindow(const QRectF& statusItemFrame) {
    if (m_toggleMiniWindow)
        m_toggleMiniWindow(statusItemFrame);
}

void TrayIconManager::trayStartTimer() {
    if (!m_appState)
        return;
    // Before a data folder is chosen no timer starts; the window that asks for one comes forward.
    if (!m_appState->storageLocationManager().hasSelectedLocation()) {
        trayOpenMainWindow();
        return;
    }
    m_appState->startTimer(std::nullopt, std::nullopt);
}

void TrayIconManager::trayStopAllTimers() {
    if (m_appState)
        m_appState->stopAllTimers();
}

void TrayIconManager::trayOpenMainWindow() {
    if (m_openMainWindow)
        m_openMainWindow();
}

} // namespace quorva
