// The shell's controllers without windows: mini-window placement, pinning, the toolbar's items,
// the activation sequence and the first-run folder choice.

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QGuiApplication>
#include <QPromise>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QScreen>
#include <QTest>

#include "../AppTestSupport.h"
#include "QuickTestSupport.h"
#include "app/components/WindowFrame.h"
#include "app/shell/ActivationController.h"
#include "app/shell/MainToolbar.h"
#include "app/shell/MainWindowPlace.h"
#include "app/shell/MiniWindowManager.h"
#include "app/shell/MiniWindowPlacement.h"
#include "app/shell/StorageSetupController.h"
#include "app/shell/UpdateCheckService.h"
#include "app/shell/WindowPinManager.h"
#include "app/shell/WindowRaising.h"
#include "shared/tracking/StorageLocationError.h"
#include "shared/tracking/StorageLocationManager.h"

namespace quorva {
namespace {

// One row of the table below. The input lists the window's size, the tray icon's rectangle, the
// saved origin as the settings hold it, whether test mode is on, and the screen's usable area. An
// expected nullopt means that no place is computed, which differs from a place at 0, 0.
struct PlacementCase {
    const char* name;
    MiniWindowPlacementInput input;
    std::optional<QPointF> expected;
};

class MiniWindowPlacing : public testing::TestWithParam<PlacementCase> {};

TEST_P(MiniWindowPlacing, PlacesAndClampsIntoTheScreen) {
    EXPECT_EQ(placeMiniWindow(GetParam().input), GetParam().expected);
}

// With the screen below, a window of this size can go no further right than x = 1920 - 360 = 1560
// and no lower than y = 1080 - 160 = 920.
const QSizeF miniSize(360, 160);
const QRectF screen(0, 30, 1920, 1050); // a panel along the top

// The icon in the first row has its centre at x = 1000 + 12 = 1012, so the window starts at 1012 -
// 180 = 832; its bottom is at 26, and 4 more gives y = 30. The icon at the right edge would give
// 1910 - 180 = 1730, which is cut to 1560. For the oversize window the upper bound of x is 1920 -
// 2400 = -480, less than the lower bound 0; the lower bound is applied last, so x becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Table, MiniWindowPlacing,
    testing::Values(
        // Centred under the tray icon, its top 4 px below the icon's bottom edge.
        PlacementCase{
            "underTrayIcon", {miniSize, QRectF(1000, 4, 24, 22), {}, false, screen}, QPointF(832, 30)},
        PlacementCase{"underTrayIconWinsOverSavedOrigin",
                      {miniSize, QRectF(1000, 40, 24, 22), QVariantList{10, 500}, false, screen},
                      QPointF(832, 66)},
        PlacementCase{"trayIconAtTheRightEdgeMovesLeft",
                      {miniSize, QRectF(1900, 40, 20, 20), {}, false, screen},
                      QPointF(1560, 64)},
        PlacementCase{"trayIconStillPlacesInTestMode",
                      {miniSize, QRectF(1000, 40, 24, 22), QVariantList{10, 500}, true, screen},
                      QPointF(832, 66)},
        PlacementCase{"savedOrigin",
                      {miniSize, std::nullopt, QVariantList{100, 200}, false, screen},
                      QPointF(100, 200)},
        PlacementCase{"savedOriginAsTextFromTheSettingsFile",
                      {miniSize, std::nullopt, QStringList{QStringLiteral("100.5"), QStringLiteral("200")},
                       false, screen},
                      QPointF(100.5, 200)},
        PlacementCase{"savedOriginOffScreenIsClamped",
                      {miniSize, std::nullopt, QVariantList{5000, -300}, false, screen},
                      QPointF(1560, 30)},
        PlacementCase{"savedOriginIgnoredInTestMode",
                      {miniSize, std::nullopt, QVariantList{100, 200}, true, screen},
                      std::nullopt},
        PlacementCase{
            "oneNumberIsIgnored", {miniSize, std::nullopt, QVariantList{100}, false, screen}, std::nullopt},
        PlacementCase{"threeNumbersAreIgnored",
                      {miniSize, std::nullopt, QVariantList{1, 2, 3}, false, screen},
                      std::nullopt},
        PlacementCase{
            "notAListIsIgnored", {miniSize, std::nullopt, QVariant(42), false, screen}, std::nullopt},
        PlacementCase{
            "notNumbersAreIgnored",
            {miniSize, std::nullopt, QStringList{QStringLiteral("a"), QStringLiteral("b")}, false, screen},
            std::nullopt},
        PlacementCase{"nothingSaved", {miniSize, std::nullopt, QVariant(), false, screen}, std::nullopt},
        // Wider and taller than the screen: the lower bounds win, at the left and top edges.
        PlacementCase{"oversizeWindow",
                      {QSizeF(2400, 1400), std::nullopt, QVariantList{300, 300}, false, screen},
                      QPointF(0, 30)},
        PlacementCase{"noScreenNoClamp",
                      {miniSize, std::nullopt, QVariantList{-50, 9000}, false, std::nullopt},
                      QPointF(-50, 9000)}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives each test an empty settings file of its own. The settings object is shared between
// controllers, so making a second controller over it plays the next launch of the program. The
// folder is declared first because the file's path is taken from it, and so it is also deleted
// last.
class ShellSettings : public testing::Test {
protected:
    QTemporaryDir folder;
    std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
};

TEST_F(ShellSettings, PinningIsRememberedAcrossLaunchesAndAppliedToTheMainWindow) {
    test::QuickHarness harness;
    QQuickWindow* window = harness.load(QStringLiteral("import QtQuick\nWindow { width: 100; height: 100 }"));
    ASSERT_TRUE(window);
    {
        // The inner scope ends this manager before the next one is made, as quitting the program
        // would.
        WindowPinManager pin(defaults);
        EXPECT_FALSE(pin.isPinned());
        pin.setMainWindow(window);
        QSignalSpy changed(&pin, &WindowPinManager::isPinnedChanged);
        pin.toggle();
        EXPECT_TRUE(pin.isPinned());
        EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        // Changing the window's flags can hide it, so pinning has to leave it shown again.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(changed.count(), 1);

        // Setting the same value writes it again but tells nobody.
        defaults->remove(WindowPinManager::isPinnedKey);
        // The key was removed just before, so it can be there afterwards only if this call wrote
        // it, although the value did not change and no signal was sent.
        pin.setPinned(true);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(defaults->value(WindowPinManager::isPinnedKey).toBool());
    }
    WindowPinManager relaunched(defaults);
    EXPECT_TRUE(relaunched.isPinned());
    relaunched.setMainWindow(window);
    // The remembered state is pinned, so one toggle unpins: the hint leaves the window, and a
    // further manager over the same settings reads false.
    relaunched.toggle();
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(WindowPinManager(defaults).isPinned());
}

// Pinning re-creates the window, and the tray's "Open Quorva" or a second launch bring it forward:
// neither may turn a maximized window back into a normal one, and the latter ends a minimized state.
TEST_F(ShellSettings, PinningAndBringingForwardKeepAMaximizedWindowMaximized) {
    test::QuickHarness harness;
    QQuickWindow* window = harness.load(QStringLiteral("import QtQuick\nWindow { width: 100; height: 100 }"));
    ASSERT_TRUE(window);
    window->showMaximized();
    WindowPinManager pin(defaults);
    pin.setMainWindow(window);
    // Nothing is saved yet, so this toggle pins.
    pin.toggle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowStates(), Qt::WindowStates(Qt::WindowMaximized));

    // A minimized window keeps the maximized flag beside the minimized one. Bringing it forward
    // must take away only the latter, which is why the states are compared as a whole and not flag
    // by flag.
    window->setWindowStates(Qt::WindowMaximized | Qt::WindowMinimized);
    bringWindowForward(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowStates(), Qt::WindowStates(Qt::WindowMaximized));

    window->hide();
    // Clears the maximized flag left from above, so that this part starts from a plain hidden
    // window.
    window->setWindowStates(Qt::WindowNoState);
    bringWindowForward(window);
    EXPECT_TRUE(window->isVisible()) << "a window hidden to the tray comes back";
}

// A window of the Quorva engine as the program makes it: created, not yet shown.
QQuickWindow* hiddenWindow(test::QuickHarness& harness, QSize size) {
    // The caller owns the window returned. If the QML cannot be loaded the failure is recorded and
    // null is returned, since EXPECT_TRUE does not leave the function.
    QQmlComponent component(&harness.engine());
    component.setData(QStringLiteral("import QtQuick\nWindow { width: %1; height: %2 }")
                          .arg(size.width())
                          .arg(size.height())
                          .toUtf8(),
                      QUrl());
    // A QML Window is invisible unless told otherwise, so creating it does not show it.
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    EXPECT_TRUE(window) << component.errorString().toStdString();
    return window;
}

// Plays several launches over one settings object: each block makes a new window and a new
// MainWindowPlace and finds what was saved before it.
TEST_F(ShellSettings, TheMainWindowReturnsToItsFrameAndSizeInsideTheScreen) {
    test::QuickHarness harness;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // Declared before the place, so that the window is still alive when the place watching it
        // is destroyed.
        std::unique_ptr<QQuickWindow> window(hiddenWindow(harness, {300, 200}));
        ASSERT_TRUE(window);
        MainWindowPlace place(defaults, false);
        place.restoreAndShow(window.get());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->size(), QSize(300, 200)) << "nothing remembered: the view's own size";
        // Reads the setting afresh at each call, because it is written while events are processed.
        // The result is empty as long as no frame is stored, so the waits below test it before
        // looking inside.
        const auto saved = [&] { return windowFrameFromSetting(defaults->value(MainWindowPlace::frameKey)); };
        window->setGeometry(QRect(area.x() + 40, area.y() + 50, 420, 310));
        ASSERT_TRUE(harness.waitFor([&] { return saved() && saved()->contentSize == QSize(420, 310); }));
        // Taken after the wait, when the platform has settled the window. The frame includes the
        // decoration around the window and the content size does not, so the setting stores both.
        const QRect frame = window->frameGeometry();
        EXPECT_EQ(saved(), (WindowFrame{frame, QSize(420, 310), false}));
        window->showMaximized();
        // Maximizing changes the geometry too. The comparison after this wait shows that only the
        // flag was updated, not the frame or the content size.
        ASSERT_TRUE(harness.waitFor([&] { return saved() && saved()->maximized; }));
        EXPECT_EQ(saved(), (WindowFrame{frame, QSize(420, 310), true}))
            << "maximized, it keeps the frame it returns to";
    }
    {
        std::unique_ptr<QQuickWindow> window(hiddenWindow(harness, {300, 200}));
        MainWindowPlace place(defaults, false);
        place.restoreAndShow(window.get());
        EXPECT_EQ(window->windowStates(), Qt::WindowStates(Qt::WindowMaximized))
            << "left maximized, shown so";
    }
    // Left far off the screen (a monitor since unplugged): back inside it, and in test mode ignored.
    defaults->setValue(
        MainWindowPlace::frameKey,
        windowFrameToSetting({QRect(area.right() + 3000, area.y() - 900, 420, 310), QSize(420, 310)}));
    // The stored frame lies 3000 px to the right of the screen and 900 px above it. The remembered
    // size, 420 by 310, differs from the view's 300 by 200, so the size alone tells in test mode
    // that the setting was not used.
    for (const bool testMode : {false, true}) {
        std::unique_ptr<QQuickWindow> window(hiddenWindow(harness, {300, 200}));
        MainWindowPlace place(defaults, testMode);
        place.restoreAndShow(window.get());
        harness.processEvents(10);
        if (testMode) {
            EXPECT_EQ(window->size(), QSize(300, 200));
        } else {
            // Inside the screen, give or take the frame the platform adds once the window shows.
            EXPECT_TRUE(area.adjusted(-8, -8, 8, 8).contains(window->frameGeometry())) << "inside the screen";
            // The frame is moved only as far as needed, so one that was too far right and too high
            // ends in the top right corner. Both sides use QRect's right(), which is one less than
            // x plus width, so the two can be compared directly.
            EXPECT_NEAR(window->frameGeometry().right(), area.right(), 8);
            EXPECT_NEAR(window->frameGeometry().top(), area.top(), 8);
        }
    }
}

TEST_F(ShellSettings, TheMiniWindowKeepsEachReportedMoveOfItsFrame) {
    test::QuickHarness harness;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Test mode is off here, because with it on a saved origin would be ignored.
    MiniWindowManager mini(defaults, false);
    // The manager asks this function for its window when it opens, so the harness must outlive it.
    mini.setWindowFactory([&harness] { return hiddenWindow(harness, {200, 120}); });
    // The x lies inside the screen and is kept; the y lies 307 px above the top and is raised to
    // the top edge.
    defaults->setValue(MiniWindowManager::originKey, originToSetting(QPointF(area.x() + 30, area.y() - 307)));
    mini.toggle();
    ASSERT_TRUE(mini.window());
    harness.processEvents(10);
    // The frame's position is compared, not the window's own, which would differ by the height of
    // a title bar where the platform draws one.
    EXPECT_EQ(mini.window()->framePosition(), QPoint(area.x() + 30, area.y()))
        << "moved below the screen's top";
    // Stands for a move by the user. It is saved when the platform reports it, so events are
    // processed before the setting is read.
    mini.window()->setFramePosition(QPoint(area.x() + 60, area.y() + 70));
    harness.processEvents(10);
    EXPECT_EQ(originFromSetting(defaults->value(MiniWindowManager::originKey)),
              QPointF(area.x() + 60, area.y() + 70));
    // The second toggle closes the window, and closing must not replace the saved place with
    // another.
    mini.toggle();
    EXPECT_EQ(originFromSetting(defaults->value(MiniWindowManager::originKey)),
              QPointF(area.x() + 60, area.y() + 70))
        << "closing keeps the last place the window manager reported";
}

// A toolbar over real controllers with a clock the test can move. Each controller takes its start
// state from the settings, so a test writes those first and then calls make.
class Toolbar : public ShellSettings {
protected:
    // The update service receives a function that reads this member at each call, so changing it
    // moves the service's time as well.
    QDateTime now{QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()};
    std::shared_ptr<DefaultUpdateManifestFetcher> fetcher = std::make_shared<DefaultUpdateManifestFetcher>();
    std::unique_ptr<UpdateCheckService> updates;
    std::unique_ptr<WindowPinManager> pin;
    std::unique_ptr<MiniWindowManager> mini;

    // Builds the three controllers the toolbar watches and keeps them in the fixture, where a test
    // can drive them while it looks at the toolbar. The running version is given as 1.0, so a
    // remembered 1.1 counts as an update.
    std::unique_ptr<MainToolbar> make() {
        updates = std::make_unique<UpdateCheckService>(
            defaults, fetcher, [this] { return now; }, QStringLiteral("1.0"),
            QUrl(QStringLiteral("https://quorva.example/downloads/version.json")));
        pin = std::make_unique<WindowPinManager>(defaults);
        mini = std::make_unique<MiniWindowManager>(defaults, true);
        return std::make_unique<MainToolbar>(*updates, *pin, *mini);
    }
};

TEST_F(Toolbar, ShowsThePillFirstWhenThereIsSomethingToSay) {
    auto toolbar = make();
    // With empty settings the update check is neither enabled nor due to be offered, so there is
    // no pill.
    EXPECT_EQ(toolbar->items(), (QStringList{"pipButton", "pinButton", "settingsButton"}));

    // A newer version remembered from an earlier check is enough: the pill is there as soon as the
    // toolbar is made, without a new check.
    defaults->setValue(UpdateCheckService::enabledKey, true);
    defaults->setValue(UpdateCheckService::latestVersionKey, QStringLiteral("1.1"));
    auto withUpdate = make();
    EXPECT_EQ(withUpdate->items(), (QStringList{"updatePill", "pipButton", "pinButton", "settingsButton"}));
    EXPECT_EQ(withUpdate->pillState(), MainToolbar::PillState::UpdateAvailable);
    EXPECT_EQ(withUpdate->pillVersion(), QStringLiteral("1.1"));
}

// The place of the pill depends on when it appears. One present from the start stands first, as in
// the test above; one that comes later is put directly before the pin button, and so after
// pipButton.
TEST_F(Toolbar, AReturningPillGoesBeforeThePinButtonAndUnchangedStatesTouchNothing) {
    auto toolbar = make();
    QSignalSpy items(toolbar.get(), &MainToolbar::itemsChanged);
    // The clock moves by exactly the delay and the prompt already appears, so the limit itself
    // counts as due.
    now = now.addSecs(UpdateCheckService::promptDelaySeconds);
    updates->checkForUpdatesIfNeeded();
    EXPECT_EQ(toolbar->pillState(), MainToolbar::PillState::EnablePrompt);
    EXPECT_EQ(toolbar->items(), (QStringList{"pipButton", "updatePill", "pinButton", "settingsButton"}));
    EXPECT_EQ(items.count(), 1);

    updates->checkForUpdatesIfNeeded();
    EXPECT_EQ(items.count(), 1) << "the same state again must not rebuild the pill";

    // Taking the pill away is a change of its own and brings the signal count from 1 to 2.
    updates->dismissPromptForever();
    EXPECT_EQ(toolbar->items(), (QStringList{"pipButton", "pinButton", "settingsButton"}));
    EXPECT_EQ(items.count(), 2);
}

TEST_F(Toolbar, IconsFollowPinAndMiniWindow) {
    auto toolbar = make();
    QSignalSpy pinSymbol(toolbar.get(), &MainToolbar::pinSymbolChanged);
    EXPECT_EQ(toolbar->pinSymbol(), QStringLiteral("pin"));
    pin->toggle();
    EXPECT_EQ(toolbar->pinSymbol(), QStringLiteral("pin.fill"));
    EXPECT_EQ(pinSymbol.count(), 1);
    // The mini window was not opened in this test, so its button still offers to open it.
    EXPECT_EQ(toolbar->pipSymbol(), QStringLiteral("pip.enter"));
}

TEST_F(ShellSettings, TheMiniWindowOpensUnderTheTrayIconAfterARefusalAndThenWhereItWasLeft) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 200; height: 120 }", QUrl());
    // The factory captures this by reference, so the same manager can be refused first and served
    // later.
    bool refuse = true;
    MiniWindowManager mini(defaults, false);
    // Null is a valid answer of the factory and means that no window can be made yet; the manager
    // must then stay closed.
    mini.setWindowFactory([&]() -> QQuickWindow* {
        return refuse ? nullptr : qobject_cast<QQuickWindow*>(component.create());
    });

    // A click on the icon before the views can make the window opens nothing; the icon's place
    // waits for the next opening.
    const QRectF icon(area.x() + 300, area.y() + 200, 24, 22);
    // The opening fails, but the rectangle passed here has to be remembered, since the next toggle
    // is given none.
    mini.toggle(icon);
    EXPECT_FALSE(mini.isOpen());
    refuse = false;
    mini.toggle();
    ASSERT_TRUE(mini.window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mini.window()));
    // The icon's centre is at 300 + 12 = 312, and half the window's width of 200 is taken off it;
    // its bottom is at 200 + 22 = 222, and 4 more gives 226.
    EXPECT_EQ(mini.window()->position(), QPoint(area.x() + 312 - 100, area.y() + 226))
        << "centred, 4 px below the icon";

    // Moved and closed, it opens again where it was left, also after a restart.
    mini.window()->setPosition(area.x() + 40, area.y() + 50);
    // The move has to reach the manager as an event before the window is closed, or the place
    // under the icon would still be the saved one.
    QCoreApplication::processEvents();
    mini.toggle();
    EXPECT_FALSE(mini.isOpen());
    EXPECT_EQ(originFromSetting(defaults->value(MiniWindowManager::originKey)),
              QPointF(area.x() + 40, area.y() + 50));
    // A second manager over the same settings knows of no icon, so only the saved origin can put
    // its window there.
    MiniWindowManager restarted(defaults, false);
    restarted.setWindowFactory([&] { return qobject_cast<QQuickWindow*>(component.create()); });
    restarted.toggle();
    ASSERT_TRUE(restarted.window());
    EXPECT_EQ(restarted.window()->position(), QPoint(area.x() + 40, area.y() + 50));
    restarted.toggle();
    // Carries out the deletions postponed with deleteLater while the engine and the component
    // still exist. They need this explicit call because processEvents does not run them outside an
    // event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The phase is reported at each change, but the sequence of repair, reload and update check starts
// only with the active phase. Each step notes its name in one list, so the comparisons check the
// order as well as the calls.
TEST(Activation, RepairsThenReloadsThenChecksForUpdatesOnlyOnBecomingActive) {
    // No window is loaded; the harness serves for its waitFor, which processes the events a
    // suspended coroutine needs to go on.
    test::QuickHarness loop;
    QStringList calls;
    // Kept outside the coroutine, so that the test decides when the repair ends.
    std::shared_ptr<QPromise<void>> repair;
    // The functions are given by position: the phase hook, the repair, the reload and the update
    // check.
    ActivationController activation({
        [&](AppState::ScenePhase phase) {
            calls << QStringLiteral("cadence:%1").arg(static_cast<int>(phase));
        },
        [&]() -> QCoro::Task<> {
            calls << QStringLiteral("repair");
            repair = std::make_shared<QPromise<void>>();
            repair->start();
            co_await repair->future();
        },
        [&]() -> QCoro::Task<> {
            calls << QStringLiteral("load");
            co_return;
        },
        [&]() -> QCoro::Task<> {
            calls << QStringLiteral("updates");
            co_return;
        },
    });
    QSignalSpy handled(&activation, &ActivationController::activationHandled);

    activation.phaseChanged(AppState::ScenePhase::inactive);
    activation.phaseChanged(AppState::ScenePhase::background);
    // The numbers are the enumerators' values: inactive is 1, background is 2 and active, used
    // below, is 0.
    EXPECT_EQ(calls, (QStringList{"cadence:1", "cadence:2"}));

    calls.clear();
    activation.phaseChanged(AppState::ScenePhase::active);
    // A coroutine runs at once up to its first unfinished co_await, so both entries are there when
    // phaseChanged returns, and the reload is not.
    EXPECT_EQ(calls, (QStringList{"cadence:0", "repair"})) << "the reload waits for the repair";
    repair->finish();
    // The signal comes after the last step, so once it has arrived the list is complete.
    ASSERT_TRUE(loop.waitFor([&] { return handled.count() == 1; }));
    EXPECT_EQ(calls, (QStringList{"cadence:0", "repair", "load", "updates"}));
}

// A location whose folder choice can be made to fail.
class ChoosyLocation : public test::FixedLocation {
public:
    bool selected = false;
    // Makes saveBookmark throw before it changes anything, so a refused choice leaves the folder
    // and the selected flag as they were.
    bool refuse = false;
    int defaultChosen = 0;
    // A folder chosen at an earlier start that could not be used; empty when there is none.
    std::optional<QString> unusable;
    bool hasSelectedLocation() const override { return selected; }
    std::optional<QString> unusableChosenFolder() const override { return unusable; }
    void saveBookmark(const QString& chosen) override {
        if (refuse)
            throw StorageLocationError::accessDenied();
        folder = chosen;
        selected = true;
    }
    // Leaves the folder alone and counts the calls, so a test can tell this way of choosing from
    // saveBookmark.
    void useDefaultLocation() override {
        ++defaultChosen;
        selected = true;
    }
};

TEST(StorageSetup, AFolderThatCannotBeUsedShowsItsErrorUntilTheNextChoice) {
    ChoosyLocation location;
    int completed = 0;
    // The callback is what lets the program go on after the choice, so it must run once for a
    // successful choice and not at all for a failed one.
    StorageSetupController setup(location, [&] { ++completed; });
    EXPECT_FALSE(setup.hasSelectedLocation());

    setup.setShowingFolderPicker(true);
    location.refuse = true;
    // The error thrown by the location must not leave the controller: it becomes the message
    // shown, and the picker closes all the same.
    setup.handleFolderSelected(QUrl::fromLocalFile(QStringLiteral("/locked")));
    EXPECT_FALSE(setup.showingFolderPicker());
    EXPECT_EQ(setup.errorMessage(), StorageLocationError::accessDenied().errorDescription());
    // Needed beside the comparison above, which two empty texts would also pass.
    EXPECT_FALSE(setup.errorMessage().isEmpty());
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(setup.hasSelectedLocation());

    // Cancelling keeps the error; the next choice clears it first.
    setup.setShowingFolderPicker(true);
    setup.handleFolderPickerCancelled();
    EXPECT_FALSE(setup.showingFolderPicker());
    EXPECT_FALSE(setup.errorMessage().isEmpty());

    location.refuse = false;
    // Made only now, so that it counts the successful choice alone.
    QSignalSpy selected(&setup, &StorageSetupController::hasSelectedLocationChanged);
    setup.handleFolderSelected(QUrl::fromLocalFile(QStringLiteral("/data/quorva")));
    EXPECT_TRUE(setup.errorMessage().isEmpty());
    // The picker delivers a file URL, while the location is given the plain path taken from it.
    EXPECT_EQ(location.folder, QStringLiteral("/data/quorva"));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(setup.hasSelectedLocation());
    EXPECT_EQ(selected.count(), 1);
}

TEST(StorageSetup, AChosenFolderThatIsGoneIsNamedAndThePickerStartsNearIt) {
    QTemporaryDir root;
    ChoosyLocation location;
    StorageSetupController fresh(location, [] {});
    EXPECT_TRUE(fresh.missingFolderMessage().isEmpty()) << "a first run has nothing to explain";
    // With no earlier folder to stay near, the picker starts in the home folder.
    EXPECT_EQ(fresh.pickerStartFolder(), QUrl::fromLocalFile(QDir::homePath()));

    location.unusable = root.filePath(QStringLiteral("Sync/Quorva"));
    StorageSetupController setup(location, [] {});
    EXPECT_EQ(
        setup.missingFolderMessage(),
        QStringLiteral("The data folder chosen before, %1, cannot be used now. Choose it again once it is "
                       "back, or choose another folder.")
            .arg(*location.unusable));
    // Neither Sync/Quorva nor Sync exists yet, so the search goes up to the first folder that
    // does, which is root.
    EXPECT_EQ(setup.pickerStartFolder(), QUrl::fromLocalFile(root.path()));

    // Back again (the disk was mounted later): the choice is still to be made, but not "once it is back".
    ASSERT_TRUE(QDir().mkpath(*location.unusable));
    // The same controller now gives another text: the message is worked out at each call from
    // whether the folder exists at that moment.
    EXPECT_EQ(
        setup.missingFolderMessage(),
        QStringLiteral("The data folder chosen before, %1, could not be used at an earlier start. Choose it "
                       "again to go on with it, or choose another folder.")
            .arg(*location.unusable));
    // The picker starts in the parent although the folder itself is back, so that the folder can
    // be seen and picked there.
    EXPECT_EQ(setup.pickerStartFolder(), QUrl::fromLocalFile(root.filePath(QStringLiteral("Sync"))));
}

TEST(StorageSetup, NamesTheDefaultFolderThatWillBeUsed) {
    QTemporaryDir root;
    const QByteArray savedHome = qgetenv("HOME");
    // HOME belongs to the whole process, so the guard puts it back however the test ends.
    const auto restore = qScopeGuard([&] { qputenv("HOME", savedHome); });
    qputenv("HOME", QFile::encodeName(root.path()));
    // A folder inside home is shortened with a tilde and one outside is shown in full. The last
    // row begins with the same characters as home but is a neighbour of it: comparing plain text
    // would turn "/tmp/x-other" into "~-other", so the match has to end at a folder boundary.
    const struct {
        QString documents;
        QString shown;
    } cases[] = {
        {root.filePath("Dokumente"), "Default: ~/Dokumente/Quorva"},
        {root.filePath("Documents"), "Default: ~/Documents/Quorva"},
        {"/srv/shared docs", "Default: /srv/shared docs/Quorva"},
        {root.path() + "-other/Documents", "Default: " + root.path() + "-other/Documents/Quorva"},
    };
    for (const auto& example : cases) {
        const auto settings =
            std::make_shared<QSettings>(root.filePath("settings.conf"), QSettings::IniFormat);
        // The documents folder is handed in, and the publisher's places lie inside root, so the
        // outcome does not depend on the folders of the user running the test.
        StorageLocationManager location(settings, {}, QProcessEnvironment(),
                                        std::make_shared<DefaultStoragePathPublisher>(
                                            CLIConfigService::Places{root.filePath("share"), root.path()}),
                                        example.documents);
        StorageSetupController setup(location, [] {});
        EXPECT_EQ(setup.defaultLocationText(), example.shown);
        EXPECT_FALSE(QFileInfo::exists(example.documents + "/Quorva"))
            << "nothing is created before the choice";
    }
}

TEST(StorageSetup, TheDefaultLocationCompletesAtOnce) {
    ChoosyLocation location;
    int completed = 0;
    StorageSetupController setup(location, [&] { ++completed; });
    // No event loop runs between this call and the checks, so the callback must have been called
    // before it returned.
    setup.useDefaultLocation();
    EXPECT_EQ(location.defaultChosen, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(setup.showingFolderPicker());
    EXPECT_TRUE(setup.hasSelectedLocation());
}

} // namespace
} // namespace quorva
