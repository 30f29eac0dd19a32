/*
 * Drives the tray host between a plug-in and the application's state, mostly with a plug-in that
 * only records what it is told. Reconciling reads the showTrayIcon setting, fetches the plug-in
 * through the loader, installs it and sends the running flag; attaching a state does the same and
 * then passes on its changes. Commands go the other way and finish through the event loop, so the
 * tests wait for the timers to change. The loading tests and the disabled menu entry use the built
 * plug-in, whose single instance outlives each manager.
 */
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "../AppTestSupport.h"
#include "../LogCapture.h"
#include "QuickTestSupport.h"
#include "app/state/AppState.h"
#include "app/tray/TrayIconManager.h"

namespace quorva::test {
namespace {

// Records what the host sends, in order.
class RecordingPlugin : public QObject, public QuorvaTrayPlugin {
    Q_OBJECT
    Q_INTERFACES(QuorvaTrayPlugin)

public:
    QStringList calls;
    QObject* delegate = nullptr;
    void install(QObject* target) override {
        delegate = target;
        calls.append(QStringLiteral("install"));
    }
    void uninstall() override { calls.append(QStringLiteral("uninstall")); }
    void setRunning(bool running) override {
        calls.append(running ? QStringLiteral("running") : QStringLiteral("idle"));
    }
    // Kept out of calls, so the exact lists compared in the tests hold only install, uninstall and
    // the running flag. Empty means the host has not said yet.
    std::optional<bool> canStart;
    void setCanStart(bool can) override { canStart = can; }
};

// A data folder that is chosen only once the test says so, as on a first run.
class FirstRunLocation : public FixedLocation {
public:
    // Read afresh at each call, so a test can flip it after the state has been built on this
    // location.
    bool chosen = false;
    bool hasSelectedLocation() const override { return chosen; }
};

class TrayHost : public testing::Test {
protected:
    // Declared before the manager and so destroyed after it: the manager holds a pointer to this
    // object and does not own it.
    RecordingPlugin plugin;
    int loads = 0;
    TrayIconManager manager;

    void SetUp() override {
        // Stored settings outlive a test object. Each test has to start with the key absent, which
        // counts as shown.
        QSettings().remove(QStringLiteral("showTrayIcon"));
        // In test mode reconciling never asks the loader for anything, so the fixture switches it
        // off.
        manager.setTestMode(false);
        manager.setPluginLoader([this] {
            ++loads;
            return &plugin;
        });
    }
    void TearDown() override { QSettings().remove(QStringLiteral("showTrayIcon")); }

    static void setShown(bool shown) { QSettings().setValue(QStringLiteral("showTrayIcon"), shown); }
};

TEST(TrayPluginLoading, TheBuiltPluginLoadsOnceAndAnswersTheInterface) {
    LogCapture log;
    QObject* first = TrayIconManager::loadPlugin({QStringLiteral(QUORVA_TRAY_PLUGIN)});
    ASSERT_NE(first, nullptr);
    EXPECT_NE(qobject_cast<QuorvaTrayPlugin*>(first), nullptr);
    // Loading the same file again yields the same living instance, never a second one.
    EXPECT_EQ(TrayIconManager::loadPlugin({QStringLiteral(QUORVA_TRAY_PLUGIN)}), first);
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("not found")));
}

TEST(TrayPluginLoading, RefusalsAreLoggedAndTheNextCandidateIsTried) {
    struct Case {
        const char* name;
        QStringList candidates;
        bool loads;
        QStringList expectedLog;
    };
    const QString wrong = QStringLiteral(QUORVA_NONCONFORMING_PLUGIN);
    const QString missing = QStringLiteral("/nonexistent/libquorvatray.so");
    const QString real = QStringLiteral(QUORVA_TRAY_PLUGIN);
    const QString refused = QStringLiteral("[Tray] principal class does not conform to QuorvaTrayPlugin");
    const QString notFound = QStringLiteral("[Tray] QuorvaTray.bundle not found or failed to load");
    // A wrong interface is logged for its own candidate, but "not found" comes once and only when
    // no candidate loaded. So wrong then missing gives two lines, missing then real gives none,
    // and wrong then real gives just the refusal.
    const Case cases[] = {
        {"missing", {missing}, false, {notFound}},
        {"wrong interface", {wrong}, false, {refused, notFound}},
        {"wrong, then missing", {wrong, missing}, false, {refused, notFound}},
        {"missing, then real", {missing, real}, true, {}},
        {"wrong, then real", {wrong, real}, true, {refused}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        QObject* instance = TrayIconManager::loadPlugin(c.candidates);
        EXPECT_EQ(instance != nullptr, c.loads) << c.name;
        // Other log lines, and the tray's own line about a successful load, are left out so that
        // the lists can be compared exactly.
        QStringList trayLines;
        for (const QString& line : log.lines())
            if (line.startsWith(QStringLiteral("[Tray]")) &&
                !line.startsWith(QStringLiteral("[Tray] loaded")))
                trayLines.append(line);
        EXPECT_EQ(trayLines, c.expectedLog) << c.name;
    }
}

TEST_F(TrayHost, TestModeNeverLoadsWhateverTheSetting) {
    manager.setTestMode(true);
    for (bool shown : {true, false}) {
        setShown(shown);
        manager.reconcile();
    }
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(plugin.calls.isEmpty());
}

TEST_F(TrayHost, AbsentSettingInstallsAndSwitchingOffAndOnReusesThePlugin) {
    // The absent key installs and sends idle, the first off uninstalls, the second off adds
    // nothing, and on again installs and sends idle: five calls from a single load.
    manager.reconcile();
    setShown(false);
    manager.reconcile();
    manager.reconcile(); // already off: nothing more to uninstall
    setShown(true);
    manager.reconcile();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(plugin.calls, (QStringList{"install", "idle", "uninstall", "install", "idle"}));
    EXPECT_EQ(plugin.delegate, &manager);
    EXPECT_TRUE(manager.isInstalled());
}

TEST_F(TrayHost, StoredOffNeverInstallsOrUninstalls) {
    setShown(false);
    manager.reconcile();
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(plugin.calls.isEmpty());
}

TEST_F(TrayHost, AFailedLoadIsRetriedOnTheNextReconcile) {
    // The first call yields null and later ones the plug-in. A failed load must not be remembered,
    // or the second reconcile would never reach the loader.
    manager.setPluginLoader([this]() -> QObject* {
        ++loads;
        return loads == 1 ? nullptr : &plugin;
    });
    manager.reconcile();
    EXPECT_FALSE(manager.isInstalled());
    manager.reconcile();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(manager.isInstalled());
}

TEST_F(TrayHost, RunningStateIsPushedOnEveryChangeAndCommandsReachTheState) {
    QTemporaryDir root;
    FixedLocation location;
    location.folder = root.path();
    auto state = std::make_unique<AppState>(location);
    QuickHarness wait;

    manager.attach(state.get());
    manager.attach(state.get()); // the same state again: no second reconcile
    EXPECT_EQ(plugin.calls, (QStringList{"install", "idle"}));

    // Cleared so that the first entry checked below comes from starting a timer, not from the idle
    // sent on attaching.
    plugin.calls.clear();
    manager.trayStartTimer();
    ASSERT_TRUE(wait.waitFor([&] { return state->runningTimers().size() == 1; }));
    manager.trayStartTimer();
    ASSERT_TRUE(wait.waitFor([&] { return state->runningTimers().size() == 2; }));
    manager.trayStopAllTimers();
    ASSERT_TRUE(wait.waitFor([&] { return state->runningTimers().isEmpty(); }));
    ASSERT_FALSE(plugin.calls.isEmpty());
    EXPECT_EQ(plugin.calls.first(), QStringLiteral("running"));
    EXPECT_EQ(plugin.calls.last(), QStringLiteral("idle"));
    EXPECT_TRUE(plugin.calls.contains(QStringLiteral("running")));

    // With the state gone the icon shows idle and the commands do nothing.
    state.reset();
    plugin.calls.clear();
    // Nobody tells the manager that the state was destroyed; it has to notice by itself.
    // Reconciling while already installed sends install and the flag again, hence the two entries
    // expected.
    manager.reconcile();
    manager.trayStartTimer();
    manager.trayStopAllTimers();
    EXPECT_EQ(plugin.calls, (QStringList{"install", "idle"}));
}

// During the first-run setup the tray's "Start Timer" is disabled, drawn so by the desktop, and a
// click on it starts nothing; once the data folder is chosen it starts a timer.
TEST(TrayStartTimer, IsDisabledUntilTheDataFolderIsChosen) {
    QSettings().remove(QStringLiteral("showTrayIcon"));
    QTemporaryDir root;
    FirstRunLocation location;
    // A child that does not exist yet, unlike the temporary folder itself, so its absence after
    // the click shows that nothing was written.
    location.folder = root.filePath(QStringLiteral("data"));
    AppState state(location);
    TrayIconManager manager;
    manager.setTestMode(false);
    manager.setPluginLoader([] { return TrayIconManager::loadPlugin({QStringLiteral(QUORVA_TRAY_PLUGIN)}); });
    manager.attach(&state);
    auto* plugin = qobject_cast<QuorvaTrayPlugin*>(manager.plugin());
    ASSERT_TRUE(plugin);
    // The plug-in lives on with the process; the other tests meet it as it was.
    const auto restore = qScopeGuard([plugin] {
        // Runs on a failed assertion too, and before the manager and state declared above are
        // destroyed.
        plugin->uninstall();
        plugin->setCanStart(true);
        plugin->setRunning(false);
    });
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("quorvaTrayMenu"))
            menu = qobject_cast<QMenu*>(widget);
    ASSERT_TRUE(menu);
    QAction* start = menu->findChild<QAction*>(QStringLiteral("trayStartTimer"));
    ASSERT_TRUE(start);
    QuickHarness wait;
    // Clicks at the entry's place in the opened menu, as a user would, rather than triggering the
    // action. Hiding the menu lets the next call open it afresh.
    const auto clickStart = [&] {
        menu->popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(start).center());
        wait.processEvents(300);
        menu->hide();
    };

    EXPECT_FALSE(start->isEnabled());
    clickStart();
    EXPECT_TRUE(state.runningTimers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(location.folder));

    // Changing the flag notifies nobody. Reinitializing the storage makes the state look again,
    // and the entry must be enabled at once, before any events are processed.
    location.chosen = true;
    state.reinitializeStorage();
    EXPECT_TRUE(start->isEnabled());
    clickStart();
    EXPECT_TRUE(wait.waitFor([&] { return state.runningTimers().size() == 1; }));
}

TEST_F(TrayHost, ClicksReachTheWindowsThroughTheShellsHooks) {
    // A rectangle that neither call passes, so a toggle that never arrived cannot look like one
    // that did.
    QRectF toggledAt(-1, -1, -1, -1);
    int opened = 0;
    manager.trayToggleMiniWindow(QRectF(1, 2, 3, 4)); // no hooks yet: nothing happens
    manager.trayOpenMainWindow();
    manager.setMiniWindowToggle([&](const QRectF& frame) { toggledAt = frame; });
    manager.setMainWindowOpener([&] { ++opened; });
    manager.trayToggleMiniWindow(QRectF(10, 0, 24, 24));
    manager.trayOpenMainWindow();
    EXPECT_EQ(toggledAt, QRectF(10, 0, 24, 24));
    // Two calls but one opening: the click made before the hook was set is dropped, not kept for
    // later.
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace quorva::test

#include "TrayIconManagerTest.moc"
