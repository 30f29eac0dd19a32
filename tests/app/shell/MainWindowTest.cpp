/*
 * Drives the real main window QML through a QuickHarness against a real AppState whose data
 * folder, settings and storage location live in a temporary directory. The fixture's start()
 * builds state, commands and context in that order and installs the context; a test then loads the
 * QML, clicks or types into it, and reads the outcome from named items and from the state.
 * Reactions arrive through the event loop, so expected changes are polled with waitFor, while
 * things that must not happen are checked after a fixed pause. What a test wants found at startup,
 * such as demo records or an unusable folder, has to be in place before start(). The
 * ScreenshotsShell tests at the end use the same fixture and save pictures of the window in chosen
 * states.
 */
#include "FileDialogs.h"
#include "QuickTestSupport.h"
#include "app/state/CommandResult.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../AppTestSupport.h"
#include "app/components/FilePicker.h"
#include "app/components/FolderPicker.h"
#include "app/components/ViewClock.h"
#include "app/shell/AppContext.h"
#include "app/shell/MiniWindowManager.h"
#include "app/shell/UpdateCheckService.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"
#include "demo/DemoRecords.h"
#include "shared/storage/StorageFiles.h"
#include "shared/tracking/StorageLocationError.h"
#include "shared/tracking/StorageLocationManager.h"

namespace quorva::test {
namespace {

// A location that starts unchosen, like a fresh installation.
class FreshLocation : public FixedLocation {
public:
    // The whole difference between first run and normal use: false makes the window show the
    // storage setup, true makes it go straight to its content.
    bool selected = false;
    // Makes saveBookmark() fail on demand. It can be flipped while the window is open, since it is
    // read at each call.
    bool refuse = false;
    // Empty until start() fills it in, because the path depends on the fixture's temporary
    // directory.
    QString defaultFolder;
    // When set, stands for a folder that was chosen earlier and can no longer be used; the setup
    // then shows its missing-folder notice.
    std::optional<QString> unusable;
    bool hasSelectedLocation() const override { return selected; }
    std::optional<QString> unusableChosenFolder() const override { return unusable; }
    // Throws before it touches folder or selected, so a refused choice leaves the location exactly
    // as it was and a second attempt starts from the same state.
    void saveBookmark(const QString& chosen) override {
        if (refuse)
            throw StorageLocationError::bookmarkCreationFailed(QStringLiteral("the disk is read-only"));
        folder = chosen;
        selected = true;
    }
    // Neither creates the folder nor looks at refuse. Tests that go on to write data after
    // pressing the default button make defaultFolder themselves first.
    void useDefaultLocation() override {
        folder = defaultFolder;
        selected = true;
    }
};

// The order of the members matters: state refers to the location, commands to the state, and
// context to both, and members are destroyed in reverse. The context therefore goes first and the
// temporary directory last. A test's QuickHarness is a local of the test body, so its QML is gone
// before any of these.
class MainWindowOnFolder : public testing::Test {
protected:
    QTemporaryDir root;
    FreshLocation location;
    // The program's own location service, for what it checks itself.
    std::unique_ptr<StorageLocationManager> realLocation;
    // Null until start() runs, as are commands and context, so a test that touches them earlier
    // would dereference a null pointer.
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;

    // Only names the folder. It is set here rather than in start() so that a test can write
    // records into location.folder before the state reads it.
    void SetUp() override { location.folder = root.filePath(QStringLiteral("data")); }

    // Call this once the location is prepared and before a harness loads QML. Passing false leaves
    // the folder unchosen, which brings up the setup view.
    void start(bool chosen = true) {
        location.selected = chosen;
        location.defaultFolder = root.filePath(QStringLiteral("Documents/Quorva"));
        // A realLocation made by the test beforehand takes precedence. FreshLocation is then out
        // of play, and the chosen argument has no effect on what the state sees.
        state =
            realLocation ? std::make_unique<AppState>(*realLocation) : std::make_unique<AppState>(location);
        commands = std::make_unique<AppStateCommands>(*state);
        ShellOptions options;
        // The settings go to a file in the temporary directory, so runs neither read nor change
        // the user's own settings and do not affect one another.
        options.defaults =
            std::make_shared<QSettings>(root.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        options.testMode = true;
        context = std::make_unique<AppContext>(*state, *commands, options);
        // Installs a plain pointer while the fixture keeps ownership. A test that replaces context
        // has to install the new one as well.
        AppContext::install(context.get());
    }

    // The mini window, when it opens, is the program's own, made by the harness's engine.
    void buildMiniWindowsIn(QuickHarness& harness) {
        // The factory keeps a reference to the harness, so the mini window may only be opened
        // while that harness is alive. The component is a local, but the window it creates
        // outlives it. If the QML fails to load, the cast of a null object gives null.
        context->miniWindow()->setWindowFactory([&harness] {
            QQmlComponent component(&harness.engine());
            component.setData("import Quorva\nMiniTimerWindow {}", QUrl());
            return qobject_cast<QQuickWindow*>(component.create());
        });
    }

    // A missing item yields an empty string, so a comparison with expected text fails in the
    // ordinary way instead of crashing on a null pointer.
    QString text(QuickHarness& harness, const QString& name) {
        QQuickItem* item = harness.require(name);
        return item ? QQmlProperty::read(item, QStringLiteral("text")).toString() : QString();
    }
};

TEST_F(MainWindowOnFolder, FirstRunShowsTheSetupAndTheDefaultLocationLeadsToTheMainWindow) {
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    EXPECT_EQ(text(harness, QStringLiteral("storageSetupTitle")), QStringLiteral("Choose Storage Location"));
    EXPECT_EQ(
        text(harness, QStringLiteral("storageSetupMessage")),
        QStringLiteral("Select where Quorva should store your data. You can change this later in Settings."));
    EXPECT_EQ(text(harness, QStringLiteral("useDefaultLocationButton")),
              QStringLiteral("Use Default Location"));
    // The setup replaces the content rather than covering it: the content item does not exist yet,
    // which is stricter than its being hidden.
    EXPECT_FALSE(harness.item(QStringLiteral("contentView")));

    harness.click(QStringLiteral("useDefaultLocationButton"));
    ASSERT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("contentView")) != nullptr; }));
    EXPECT_FALSE(harness.item(QStringLiteral("storageSetupView")));
    // Arriving at the main window is not enough; the state must also be using the default folder
    // and not the "data" folder from SetUp().
    EXPECT_EQ(state->storageLocationManager().storageURL(), location.defaultFolder);
}

// "Use Default Location" makes the folder and checks it as a chosen one is checked, instead of
// accepting a place where the first timer then fails.
TEST_F(MainWindowOnFolder, TheDefaultLocationIsRefusedUnderTheButtonsWhenItCannotBeMade) {
    // A regular file at Documents makes it impossible to create Documents/Quorva beneath it.
    // Unlike removed write permission, this also stops a user with root rights.
    QFile documents(root.filePath(QStringLiteral("Documents")));
    ASSERT_TRUE(documents.open(QIODevice::WriteOnly));
    documents.write("a file where the documents folder should be");
    documents.close();
    // Must exist before start(), which picks the location for the state. The settings file, the
    // publisher's places and the documents folder are under the temporary directory and the
    // environment is empty, so the real service works on this test's paths instead of the user's.
    realLocation = std::make_unique<StorageLocationManager>(
        std::make_shared<QSettings>(root.filePath(QStringLiteral("location.ini")), QSettings::IniFormat),
        QStringList{}, QProcessEnvironment(),
        std::make_shared<DefaultStoragePathPublisher>(CLIConfigService::Places{
            root.filePath(QStringLiteral("share")), root.filePath(QStringLiteral("home"))}),
        root.filePath(QStringLiteral("Documents")));
    // Here the setup appears because location.ini is new and records no folder, not because of the
    // argument, which only reaches the unused FreshLocation.
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));

    harness.click(QStringLiteral("useDefaultLocationButton"));
    // The expected text is built from the same error type the service throws, so the test pins the
    // reason and the path while the wording around them stays defined in one place.
    const QString expected = StorageLocationError::bookmarkCreationFailed(
                                 root.filePath(QStringLiteral("Documents/Quorva")) +
                                 QStringLiteral(" cannot be made into a folder you can write to"))
                                 .errorDescription();
    // Counts only an error the user can see. A hidden or missing item reads as empty, which is
    // also what the failure message prints.
    const auto shownError = [&] {
        QQuickItem* error = harness.item(QStringLiteral("storageSetupError"));
        return error && error->isVisible() ? QQmlProperty::read(error, QStringLiteral("text")).toString()
                                           : QString();
    };
    EXPECT_TRUE(harness.waitFor([&] { return shownError() == expected; })) << shownError().toStdString();
    ASSERT_TRUE(harness.item(QStringLiteral("storageSetupView"))) << "the setup stays";
    EXPECT_FALSE(harness.item(QStringLiteral("contentView")));
    // The refusal must leave nothing recorded; otherwise the next start would skip the setup and
    // use a folder that cannot exist.
    EXPECT_FALSE(realLocation->hasSelectedLocation());
    // The error sits under the buttons, once the view has laid it out.
    const auto errorY = [&] {
        return harness.require(QStringLiteral("storageSetupError"))->mapToScene({0, 0}).y();
    };
    // Both positions are mapped to the scene because the items may have different parents. The
    // button's is read once, while errorY() is read again on each poll until the layout has moved
    // the error into place.
    const qreal buttonY = harness.require(QStringLiteral("useDefaultLocationButton"))->mapToScene({0, 0}).y();
    EXPECT_TRUE(harness.waitFor([&] { return errorY() > buttonY; })) << errorY() << " against " << buttonY;

    // Once the documents folder is one, the same button works.
    ASSERT_TRUE(QFile::remove(root.filePath(QStringLiteral("Documents"))));
    harness.click(QStringLiteral("useDefaultLocationButton"));
    ASSERT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("contentView")) != nullptr; }));
    // The real service creates the folder itself, which is why nothing in this test makes
    // Documents/Quorva.
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("Documents/Quorva"))).isDir());
}

TEST_F(MainWindowOnFolder, AFolderThatCannotBeUsedShowsItsError) {
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    // Set only after the window is up, so that the refusal meets the user's choice and not the
    // start.
    location.refuse = true;
    const QString locked = root.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Goes the user's way: button, dialog, path, accept. An ASSERT inside a lambda leaves only the
    // lambda, so after a failure here the test body runs on and the checks that follow fail too.
    const auto chooseInTheDialog = [&](const QString& path) {
        harness.click(QStringLiteral("chooseFolderButton"));
        FolderPicker* picker = nullptr;
        // The picker is looked up on each poll rather than once before the click, so it does not
        // matter whether it or its dialog exists only after the button was pressed.
        ASSERT_TRUE(harness.waitFor([&] {
            picker = qobject_cast<FolderPicker*>(harness.find(QStringLiteral("setupFolderDialog")));
            return picker && picker->dialog() && picker->dialog()->isVisible();
        }));
        ASSERT_TRUE(test::pasteAndAccept(picker->dialog(), path));
    };
    chooseInTheDialog(locked);
    EXPECT_TRUE(harness.waitFor([&] {
        return text(harness, QStringLiteral("storageSetupError")) ==
               StorageLocationError::bookmarkCreationFailed(QStringLiteral("the disk is read-only"))
                   .errorDescription();
    }));
    EXPECT_TRUE(harness.require(QStringLiteral("storageSetupView")));

    // Once the folder can be kept, the same choice leads on to the main window.
    location.refuse = false;
    chooseInTheDialog(locked);
    ASSERT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("contentView")) != nullptr; }));
    // The dialog may hand back another spelling of the path, for example when the temporary
    // directory is reached through a symbolic link. canonicalPath() is empty for a folder that
    // does not exist, so the comparison relies on locked having been created above.
    EXPECT_EQ(QDir(location.folder).canonicalPath(), QDir(locked).canonicalPath());
}

TEST_F(MainWindowOnFolder, TheSetupKeepsTheSettingsClosedAndFollowsAFolderChosenElsewhere) {
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    QQuickItem* gear = harness.require(QStringLiteral("settingsButton"));
    ASSERT_TRUE(gear);
    EXPECT_FALSE(gear->isEnabled());
    // The spy is attached before both attempts, the mouse click and Ctrl+comma, so a disabled
    // button with a still active shortcut would be caught too.
    QSignalSpy settings(context.get(), &AppContext::openSettingsRequested);
    harness.click(gear);
    harness.pressKey(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settings.count(), 0);

    // A folder recorded by another road (the settings' folder picker) ends the setup as well.
    location.saveBookmark(root.filePath(QStringLiteral("chosen")));
    // Changing the location alone tells nobody. This call makes the state look at the location
    // again, and the window follows the state.
    state->reinitializeStorage();
    ASSERT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("contentView")) != nullptr; }));
    // Waited for separately because the content can appear while the setup view is still on its
    // way out.
    EXPECT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("storageSetupView")) == nullptr; }));
    EXPECT_TRUE(harness.require(QStringLiteral("settingsButton"))->isEnabled());
}

// Opens File as the user opens it, from its title in the menu bar; returns the menu once it is open.
QObject* openFileMenu(QuickHarness& harness) {
    // The menu is fetched with find() and read as a plain QObject: a Qt Quick menu is a popup, not
    // an item in the scene. The bar and its titles are items and can be clicked.
    QObject* menu = harness.find(QStringLiteral("fileMenu"));
    QQuickItem* bar = harness.require(QStringLiteral("menuBar"));
    QQuickItem* title = nullptr;
    // The title is recognised by its menu property pointing at this very menu, so the test does
    // not depend on the title's text or position. Without a bar the loop runs over an empty list
    // and the failure below reports it.
    for (QQuickItem* item : bar ? bar->findChildren<QQuickItem*>() : QList<QQuickItem*>())
        if (menu && item->property("menu").value<QObject*>() == menu)
            title = item;
    if (!title) {
        // ASSERT macros need a function that returns void, so this helper records the failure and
        // returns null. Callers assert on the result to stop there.
        ADD_FAILURE() << "no File in the menu bar";
        return nullptr;
    }
    harness.click(title);
    // A popup's opened turns true only once its opening transition has ended, whereas visible is
    // already true during it. Clicking a row before that could hit a menu still in motion.
    if (!harness.waitFor([&] { return menu->property("opened").toBool(); })) {
        ADD_FAILURE() << "File did not open";
        return nullptr;
    }
    return menu;
}

// Depth-first search that starts with the item itself and accepts null. It is for the mini window,
// whose content hangs under a window of its own.
QQuickItem* itemNamed(QQuickItem* parent, const QString& name) {
    if (!parent)
        return nullptr;
    if (parent->objectName() == name)
        return parent;
    // Follows the visual children, not the QObject children, because an item shown inside another
    // need not be owned by it.
    for (QQuickItem* child : parent->childItems())
        if (QQuickItem* found = itemNamed(child, name))
            return found;
    return nullptr;
}

// A timer started while the setup asks for the folder would run in the default folder and vanish
// once another is chosen: nothing starts it until the choice is made.
TEST_F(MainWindowOnFolder, NoTimerStartsBeforeTheDataFolderIsChosen) {
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    buildMiniWindowsIn(harness);
    // Kept for the whole test: the same action object must be disabled now and enabled once a
    // folder is chosen.
    QObject* startAction = harness.find(QStringLiteral("startTimerAction"));
    ASSERT_TRUE(startAction);
    EXPECT_FALSE(startAction->property("enabled").toBool());
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);

    // The tray can open the mini window during the setup; its start button does nothing.
    context->miniWindow()->toggle();
    ASSERT_TRUE(context->miniWindow()->isOpen());
    QQuickItem* play =
        itemNamed(context->miniWindow()->window()->contentItem(), QStringLiteral("miniPlayButton"));
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->isEnabled());
    harness.click(play);
    // Whatever else reaches the state (the tray's Start Timer) is refused with a word why.
    state->startTimer(std::nullopt, std::nullopt);
    ASSERT_TRUE(harness.waitFor([&] { return !state->errorNotices().isEmpty(); }));
    EXPECT_EQ(state->errorNotices().last().message,
              QStringLiteral("Choose where Quorva keeps its data before starting a timer."));
    // There is no event to wait for when nothing should happen, so this pause gives a wrongly
    // started timer time to show up in the state and on disk.
    harness.processEvents(300);
    EXPECT_TRUE(state->runningTimers().isEmpty());
    // The unchosen location still carries the "data" path from SetUp(), so a timer that slipped
    // through would leave its records there.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("data/records"))));
    // Closes the mini window again while the harness that made it still exists, and before the
    // main window needs the keys.
    context->miniWindow()->toggle();

    // FreshLocation accepts the default folder without making it, and the timer started below has
    // to be written somewhere.
    ASSERT_TRUE(QDir().mkpath(location.defaultFolder));
    harness.click(QStringLiteral("useDefaultLocationButton"));
    ASSERT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("contentView")) != nullptr; }));
    EXPECT_TRUE(startAction->property("enabled").toBool());
    // The mini window may have taken the activation, and the shortcut is meant for the main
    // window.
    harness.window()->requestActivate();
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(harness.waitFor([&] { return state->runningTimers().size() == 1; }))
        << (state->errorNotices().isEmpty() ? std::string("no notice")
                                            : state->errorNotices().last().message.toStdString());
}

// A command that cannot run now is drawn as the desktop draws one, in the platform's colour for
// disabled text, not like the commands that can: File ▸ Start Timer during the setup.
TEST_F(MainWindowOnFolder, CommandsThatCannotRunLookDisabledInTheFileMenu) {
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    // The row is found first and the text inside it second, because each row has parts with the
    // same names. A missing part gives an invalid colour, which equals neither palette colour, so
    // the check fails.
    const auto colourOf = [&](const QString& row, const char* part) {
        QQuickItem* item = harness.require(row);
        QQuickItem* text = item ? item->findChild<QQuickItem*>(QLatin1StringView(part)) : nullptr;
        return text ? text->property("color").value<QColor>() : QColor();
    };
    const QColor disabled = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    const QColor enabled = QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
    // If the platform's palette drew both states alike, the comparisons below would pass or fail
    // without telling anything.
    ASSERT_NE(disabled, enabled);

    QObject* menu = openFileMenu(harness);
    ASSERT_TRUE(menu);
    EXPECT_EQ(colourOf(QStringLiteral("startTimerActionItem"), "commandText"), disabled);
    EXPECT_EQ(colourOf(QStringLiteral("startTimerActionItem"), "shortcutText"), disabled);
    // Disabled for another reason than Start Timer: nothing is running. That is why it stays
    // disabled after the setup, while Start Timer changes.
    EXPECT_EQ(colourOf(QStringLiteral("stopAllTimersActionItem"), "commandText"), disabled);
    EXPECT_EQ(colourOf(QStringLiteral("quitActionItem"), "commandText"), enabled);
    harness.pressKey(Qt::Key_Escape);
    // Waits until the closing transition is over, so that the next click reaches the setup's
    // button and not the menu or what lies beneath it.
    ASSERT_TRUE(harness.waitFor([&] { return !menu->property("visible").toBool(); }));

    ASSERT_TRUE(QDir().mkpath(location.defaultFolder));
    harness.click(QStringLiteral("useDefaultLocationButton"));
    ASSERT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("contentView")) != nullptr; }));
    ASSERT_TRUE(openFileMenu(harness));
    EXPECT_EQ(colourOf(QStringLiteral("startTimerActionItem"), "commandText"), enabled);
    EXPECT_EQ(colourOf(QStringLiteral("stopAllTimersActionItem"), "commandText"), disabled);
}

// Without a system tray to show the icon (many desktops have none), a hidden window could only be
// found again by starting the program once more.
TEST_F(MainWindowOnFolder, ClosingHidesTheWindowOnlyWhileATrayShowsTheIcon) {
    start();
    QuickHarness harness;
    QQuickWindow* window = harness.load(QStringLiteral("import Quorva\nMainWindow {}"));
    ASSERT_TRUE(window);
    // Watches the engine's quit signal, which is how the window asks for the program to end.
    // Nothing acts on it here, so the test goes on after it.
    QSignalSpy quits(&harness.engine(), &QQmlEngine::quit);
    context->setTrayIconInstalled(true);
    bool trayShown = true;
    // The callback reads trayShown by reference, so flipping the variable later is enough. Having
    // an icon installed and having a tray that shows it are separate conditions, and only the
    // second changes in this test.
    context->setTrayAvailability([&trayShown] { return trayShown; });

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quits.count(), 0);

    // The first close only hid the window. It has to be visible again for the second close to be
    // the same user action under the other condition.
    window->show();
    trayShown = false;
    window->close();
    EXPECT_EQ(quits.count(), 1);
}

TEST_F(MainWindowOnFolder, ControlNStartsAnUntaggedTimerAndStopAllFollowsTheRunningTimers) {
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    QObject* stopAll = harness.find(QStringLiteral("stopAllTimersAction"));
    ASSERT_TRUE(stopAll);
    // Serves as the baseline: without it, an action that was enabled from the start would pass the
    // check after Ctrl+N.
    EXPECT_FALSE(stopAll->property("enabled").toBool());

    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] { return state->runningTimers().size() == 1; }));
    EXPECT_FALSE(state->runningTimers().first().tagId());
    EXPECT_FALSE(state->runningTimers().first().comment());
    // Polled rather than read at once, because the action follows the state by way of the event
    // loop and can lag behind the list of timers.
    EXPECT_TRUE(harness.waitFor([&] { return stopAll->property("enabled").toBool(); }));

    harness.pressKey(Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(harness.waitFor([&] { return state->runningTimers().isEmpty(); }));
    EXPECT_TRUE(harness.waitFor([&] { return !stopAll->property("enabled").toBool(); }));
}

// Ctrl+Q while the data folder holds back changes asks first: how many and why, Return and Escape
// keep Quorva open, Tab then Return quits (and the program keeps the changes). With nothing held back
// it quits at once, asking nothing.
TEST_F(MainWindowOnFolder, QuitAsksFirstWhileChangesAreNotSaved) {
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    QuitGuard& guard = *context->quitGuard();
    // Routes the engine's quit signal into the guard. The ending itself is replaced just below by
    // a counter, since a real quit would end the test program.
    guard.takeQuitFrom(harness.engine());
    int quits = 0;
    guard.setQuit([&quits] { ++quits; });
    // The first number is the count of changes: 2 here becomes "2 changes are not saved" in the
    // message checked below, followed by the reason.
    QuitGuard::Unwritten unwritten{2, 1, QStringLiteral("No space left on device")};
    // Answers at once with a finished future. The lambda holds a reference, so assigning to
    // unwritten later changes what the next quit is told.
    guard.setUnwrittenQuery([&unwritten] { return QtFuture::makeReadyFuture(unwritten); });
    QObject* alert = harness.find(QStringLiteral("quitAlert"));
    ASSERT_TRUE(alert);
    const auto opened = [&] { return alert->property("opened").toBool(); };

    // Return is tried as well as Escape because it triggers the default answer, and the default
    // has to be the one that loses nothing.
    for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape}) {
        harness.pressKey(Qt::Key_Q, Qt::ControlModifier);
        ASSERT_TRUE(harness.waitFor(opened));
        EXPECT_EQ(text(harness, QStringLiteral("quitAlertCancel")), QStringLiteral("Keep Quorva Open"));
        EXPECT_TRUE(
            text(harness, QStringLiteral("quitAlertMessage"))
                .startsWith(QStringLiteral("2 changes are not saved in the data folder: No space left "
                                           "on device")))
            << text(harness, QStringLiteral("quitAlertMessage")).toStdString();
        harness.pressKey(answer);
        // The alert must be gone before the next round presses Ctrl+Q, or the key would meet a
        // dialog that is still closing.
        EXPECT_TRUE(harness.waitFor([&] { return !alert->property("visible").toBool(); }));
        EXPECT_EQ(quits, 0);
        // The guard must have dropped the question as well as the dialog; a guard that still
        // believed it was asking could ignore the next quit.
        EXPECT_FALSE(guard.asking());
    }

    harness.pressKey(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor(opened));
    // Tab goes through the answers, Keep Quorva Open first, as they stand.
    const auto focused = [&] {
        QQuickItem* item = harness.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    harness.pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("quitAlertCancel"));
    harness.pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("quitAlertConfirm"));
    harness.pressKey(Qt::Key_Return);
    EXPECT_TRUE(harness.waitFor([&] { return quits == 1; }));

    // Nothing held back: no question.
    quits = 0;
    unwritten = {};
    guard.keepOpen();
    // A second guard tests the path with nothing held back from a clean start, without the history
    // of the three quits above. It adds to the same counter.
    QuitGuard fresh(*state, [&quits] { ++quits; });
    fresh.setUnwrittenQuery([&unwritten] { return QtFuture::makeReadyFuture(unwritten); });
    fresh.takeQuitFrom(harness.engine());
    // Both guards now listen to the same signal. Without dropping the first, one Ctrl+Q would
    // reach both, and the count could not show which of them had quit.
    QObject::disconnect(&harness.engine(), &QQmlEngine::quit, &guard, nullptr);
    harness.pressKey(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(harness.waitFor([&] { return quits == 1; }));
    EXPECT_FALSE(opened());
}

// A signal (a logout) while a window's quit waits for the storage's answer ends the program rather
// than being lost to the quit under way; and a storage that does not answer (a slow disk) still
// has the quit ask about what it held back as of its last operation.
TEST_F(MainWindowOnFolder, ASignalDuringAQuitEndsTheProgramAndASlowStorageStillAsks) {
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    ASSERT_TRUE(harness.waitFor([&] { return !state->isLoading(); }, 10000));
    // The context's own guard is taken off the signal so that only the guard built in each round
    // decides, with the queries set there.
    QObject::disconnect(&harness.engine(), &QQmlEngine::quit, context->quitGuard(), nullptr);
    const QuitGuard::Unwritten heldBack{1, 1, QStringLiteral("No space left on device")};
    for (const bool signalled : {true, false}) {
        SCOPED_TRACE(signalled ? "a signal while it waits" : "no answer");
        int quits = 0;
        // A promise that is never finished leaves its future pending, like storage that does not
        // answer. It is declared before the guard so that it is still there when the guard is
        // destroyed.
        QPromise<QuitGuard::Unwritten> never;
        QuitGuard guard(*state, [&quits] { ++quits; });
        guard.setUnwrittenQuery([&never] { return never.future(); });
        // The fallback for a quit whose query stays unanswered: what the storage last reported,
        // available without waiting.
        guard.setPublishedQuery([&heldBack] { return heldBack; });
        guard.takeQuitFrom(harness.engine());
        harness.pressKey(Qt::Key_Q, Qt::ControlModifier);
        // Lets Ctrl+Q reach the guard, so that in the first round the signal comes while the quit
        // is already waiting.
        harness.processEvents(100);
        if (signalled) {
            guard.quitWithoutAsking();
            EXPECT_EQ(quits, 1) << "the signal ended it at once";
            // Runs the event loop on after the end, so a late second quit or a question raised by
            // the abandoned wait would be seen.
            harness.processEvents(1300);
            EXPECT_EQ(quits, 1);
            EXPECT_FALSE(guard.asking()) << "no question after a signal";
        } else {
            // The guard has to give up waiting by itself before it asks, hence the longer limit.
            EXPECT_TRUE(harness.waitFor([&] { return guard.asking(); }, 3000))
                << "asked from what the storage last held back";
            EXPECT_EQ(quits, 0);
            // A signal while it asks ends it too.
            guard.quitWithoutAsking();
            EXPECT_EQ(quits, 1);
            EXPECT_FALSE(guard.asking());
        }
        QObject::disconnect(&harness.engine(), &QQmlEngine::quit, &guard, nullptr);
    }
}

// A signal while a window's quit still writes the edits typed just before it (a slow disk) ends the
// program once they are written, without the question the quit would have asked.
TEST_F(MainWindowOnFolder, ASignalWhileAQuitWritesTheEditsJustTypedEndsWithoutAsking) {
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    ASSERT_TRUE(harness.waitFor([&] { return !state->isLoading(); }, 10000));
    QObject::disconnect(&harness.engine(), &QQmlEngine::quit, context->quitGuard(), nullptr);
    int quits = 0;
    QuitGuard guard(*state, [&quits] { ++quits; });
    const QuitGuard::Unwritten heldBack{1, 1, QStringLiteral("No space left on device")};
    // Something is held back on purpose. An ordinary quit would therefore ask, so the absence of a
    // question shows that the signal was honoured.
    guard.setUnwrittenQuery([&heldBack] { return QtFuture::makeReadyFuture(heldBack); });
    guard.takeQuitFrom(harness.engine());

    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    // Ctrl+N puts the keys into the new timer's tag field. Typing before that would send the
    // letters elsewhere.
    ASSERT_TRUE(harness.waitFor([&] {
        QQuickItem* item = harness.window()->activeFocusItem();
        return item && item->objectName() == QStringLiteral("tagNameField");
    }));
    // Moves on to the comment field; the text typed next is looked for as the timer's comment at
    // the end.
    harness.pressKey(Qt::Key_Tab);
    harness.typeText(QStringLiteral("notes"));
    // Slows storage only now, after the timer was started, so that the delay falls on the writing
    // of the typed comment.
    StorageFiles::setTestDelay(400);
    // The delay applies to StorageFiles as a whole, not to this test's objects. The guard resets
    // it even when an ASSERT returns early; otherwise later tests would run slowly.
    const auto fast = qScopeGuard([] { StorageFiles::setTestDelay(0); });
    harness.pressKey(Qt::Key_Q, Qt::ControlModifier);
    // 100 ms is well inside the 400 ms delay, so the signal arrives while the edit is still being
    // written.
    harness.processEvents(100);
    guard.quitWithoutAsking();
    EXPECT_EQ(quits, 0) << "ended before the edits were written";
    // Allows for several delayed storage operations in a row: at 400 ms each, twelve take 4800 ms.
    EXPECT_TRUE(harness.waitFor([&] { return quits == 1; }, 5000)) << "the signal was lost to the quit";
    EXPECT_FALSE(guard.asking());
    StorageFiles::setTestDelay(0);
    // The point of waiting: the comment typed just before Ctrl+Q must have reached the state and
    // not been dropped by the ending.
    EXPECT_TRUE(harness.waitFor([&] {
        const QList<TimeRecord> running = state->runningTimers();
        return running.size() == 1 && running.first().comment() == QStringLiteral("notes");
    }));
    QObject::disconnect(&harness.engine(), &QQmlEngine::quit, &guard, nullptr);
}

// The sheet for a timer with its tag and comment chosen first is offered in the menu, not only
// behind a key nobody is told about.
TEST_F(MainWindowOnFolder, TheFileMenuOpensTheNewTimerSheet) {
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    QObject* action = harness.find(QStringLiteral("newTimerAction"));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->property("text").toString(), QStringLiteral("New Timer…"));
    QObject* sheet = harness.find(QStringLiteral("newTimerSheet"));
    // The sheet is made the first time it opens.
    EXPECT_FALSE(sheet && sheet->property("visible").toBool());
    // File ▸ New Timer…, as the user opens the menu from its title and clicks the command.
    ASSERT_TRUE(openFileMenu(harness));
    harness.click(QStringLiteral("newTimerActionItem"));
    // The sheet is looked up again inside the poll, because the pointer fetched before the menu
    // was opened may have been null.
    EXPECT_TRUE(harness.waitFor([&] {
        sheet = harness.find(QStringLiteral("newTimerSheet"));
        return sheet && sheet->property("opened").toBool();
    }));
    ASSERT_TRUE(sheet);
    harness.pressKey(Qt::Key_Escape);
    EXPECT_TRUE(harness.waitFor([&] { return !sheet->property("visible").toBool(); }));
    harness.pressKey(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(harness.waitFor([&] { return sheet->property("visible").toBool(); }))
        << "its key still opens it";
    // Opening the sheet twice and dismissing it once must not start anything; only confirming it
    // should.
    EXPECT_TRUE(state->runningTimers().isEmpty());
}

// The desktop's own dialogs are no windows of Qt's, so Qt does not keep the keys from the window
// under them: the window manager may give that window the keys while the dialog shows.
void keyTheDesktopGives(QQuickWindow* window, int key, const QString& text = {}) {
    // The events are sent straight to the window, whichever window is active, and sendEvent()
    // delivers them before it returns, so they can live on the stack. The text argument matters
    // for letters, since a text field inserts the event's text and not its key code.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QGuiApplication::sendEvent(window, &press);
    QGuiApplication::sendEvent(window, &release);
    QCoreApplication::processEvents();
}

// While the settings sheet is open over a running timer, no key reaches the timer: not after a
// folder chosen in the sheet's dialog reloads the timer's row behind it, nor while the dialog
// shows, where Escape answers the dialog and leaves the sheet open. When the sheet closes, the
// keys are back in the timer's tag field, which holds what it held before.
TEST_F(MainWindowOnFolder, KeysStayInFrontOfARunningTimerWhileTheSettingsAndTheirDialogShow) {
    start();
    QuickHarness harness;
    QQuickWindow* window = harness.load(QStringLiteral("import Quorva\nMainWindow {}"));
    ASSERT_TRUE(window);
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] {
        QQuickItem* field = harness.item(QStringLiteral("tagNameField"));
        return field && field->hasActiveFocus();
    }));
    harness.typeText(QStringLiteral("Alpha"));
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(harness.waitFor([&] {
        return state->runningTimers().size() == 1 && state->runningTimers().first().tagId().has_value();
    }));
    // Remembered by id, so the later checks notice if the timer was moved to another tag, even one
    // with the same name.
    const QUuid alpha = *state->runningTimers().first().tagId();
    // Looked up anew on each use. The reload below makes the row again, and a stored pointer would
    // be left pointing at the old field.
    const auto field = [&] { return harness.item(QStringLiteral("tagNameField")); };
    // Three places where stray letters would show: the field's text, the list of tags (a new
    // "Alphazz" would be one) and the timer's tag. The lambda returns void, as the ASSERT in it
    // requires.
    const auto timerIsUntouched = [&] {
        EXPECT_EQ(QQmlProperty::read(field(), "text").toString(), QStringLiteral("Alpha"));
        for (const Tag& tag : state->tags())
            EXPECT_EQ(tag.name(), QStringLiteral("Alpha"));
        ASSERT_EQ(state->runningTimers().size(), 1);
        EXPECT_EQ(state->runningTimers().first().tagId(), std::optional<QUuid>(alpha));
    };
    harness.click(field());
    // Puts the cursor behind the text and leaves the field with the keys, the state in which a
    // leak is easiest to see: "zz" would turn "Alpha" into "Alphazz".
    harness.pressKey(Qt::Key_End);

    // Declared outside the lambda because the later steps go on using the sheet and picker that
    // openTheDialog() finds.
    QObject* sheet = nullptr;
    FolderPicker* picker = nullptr;
    // Whether the dialog came up.
    const auto openTheDialog = [&] {
        // The toolbar's button, which leaves the keys where they are.
        harness.click(QStringLiteral("settingsButton"));
        const bool opened = harness.waitFor([&] {
            sheet = harness.find(QStringLiteral("settingsSheet"));
            return sheet && sheet->property("opened").toBool();
        });
        EXPECT_TRUE(opened) << "the settings never opened";
        picker = qobject_cast<FolderPicker*>(harness.find(QStringLiteral("dataFolderDialog")));
        // The lambda returns a value, so it cannot use ASSERT. Returning false here avoids a null
        // picker, and the caller's ASSERT_TRUE ends the test.
        if (!opened || !picker)
            return false;
        harness.click(QStringLiteral("dataFolderButton"));
        return harness.waitFor([&] { return picker->dialog() && picker->dialog()->isVisible(); });
    };

    // The same folder chosen again: the data are read anew and the timer's row is made again.
    ASSERT_TRUE(openTheDialog());
    ASSERT_TRUE(test::pasteAndAccept(picker->dialog(), location.folder));
    ASSERT_TRUE(harness.waitFor([&] { return !picker->isOpen(); }));
    // Loading alone is not enough: the field has to be back, since the row made again is what
    // could take the keys from the sheet.
    ASSERT_TRUE(harness.waitFor([&] { return !state->isLoading() && field(); }));
    // Gives the new row time to ask for the keys. Typing at once could pass merely because that
    // request had not come yet.
    harness.processEvents(100);
    harness.typeText(QStringLiteral("zz"));
    timerIsUntouched();
    harness.click(QStringLiteral("settingsSheetConfirm"));
    ASSERT_TRUE(harness.waitFor([&] { return !sheet->property("visible").toBool(); }));
    harness.processEvents(100);
    timerIsUntouched();

    // Escape while the dialog shows is the dialog's: it closes, and the sheet under it stays.
    harness.click(field());
    ASSERT_TRUE(openTheDialog());
    keyTheDesktopGives(window, Qt::Key_Escape);
    EXPECT_TRUE(harness.waitFor([&] { return !picker->isOpen(); }));
    EXPECT_TRUE(sheet->property("visible").toBool()) << "the sheet closed under its dialog";
    // Sends each letter the way the desktop would, directly to the window. The harness then types
    // the same letters by its own route, so both ways into the window are covered.
    for (const QChar letter : QStringLiteral("zz"))
        keyTheDesktopGives(window, Qt::Key_Z, letter);
    harness.typeText(QStringLiteral("zz"));
    timerIsUntouched();

    // Closed, the sheet gives the keys back to the field that had them.
    harness.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(harness.waitFor([&] { return !sheet->property("visible").toBool(); }));
    // The field is looked up in the poll again, and must hold the keys themselves, not merely
    // exist.
    EXPECT_TRUE(harness.waitFor([&] { return field() && field()->hasActiveFocus(); }));
    timerIsUntouched();
}

// Escape closes what is in front: with Settings, its CSV form, the form's share sheet and that
// sheet's save dialog open one over the other, a timer started from the tray (its row made behind
// them asks for the keys) leaves Escape to the dialog, then to each sheet from the top down.
TEST_F(MainWindowOnFolder, EscapeClosesTheTopmostSheetOrDialogAfterATrayStart) {
    start();
    QuickHarness harness;
    QQuickWindow* window = harness.load(QStringLiteral("import Quorva\nMainWindow {}"));
    ASSERT_TRUE(window);
    // Uses opened rather than visible, so a sheet still in its opening or closing transition does
    // not count as open.
    const auto opened = [&](const char* name) {
        QObject* popup = harness.find(QString::fromLatin1(name));
        return popup && popup->property("opened").toBool();
    };
    harness.click(QStringLiteral("settingsButton"));
    ASSERT_TRUE(harness.waitFor([&] { return opened("settingsSheet"); }));
    harness.click(QStringLiteral("exportButton"));
    ASSERT_TRUE(harness.waitFor([&] { return opened("exportForm"); }));
    // Return confirms the form, which leads to the share sheet on top of it while the form stays
    // open.
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(harness.waitFor([&] { return opened("exportShareSheet"); }));
    auto* picker = qobject_cast<FilePicker*>(harness.find(QStringLiteral("exportFormSaveDialog")));
    ASSERT_TRUE(picker);
    harness.click(QStringLiteral("shareSaveAsButton"));
    ASSERT_TRUE(harness.waitFor([&] { return picker->dialog() && picker->dialog()->isVisible(); }));

    // What QML would own and collect, this test owns.
    const std::unique_ptr<CommandResult> started(commands->startTimer(QString(), QString()));
    // The state lists the timer before its row exists, and it is the row that asks for the keys,
    // so both are awaited.
    ASSERT_TRUE(
        harness.waitFor([&] { return state->runningTimers().size() == 1 && harness.item("tagNameField"); }));
    harness.processEvents(100);

    // Listed from the bottom up. The closing loop walks the array backwards and treats lower
    // indexes as the sheets that must still be open.
    const char* const sheets[] = {"settingsSheet", "exportForm", "exportShareSheet"};
    keyTheDesktopGives(window, Qt::Key_Escape);
    // Accepts a dialog that was hidden and one that was destroyed.
    EXPECT_TRUE(harness.waitFor([&] { return !picker->dialog() || !picker->dialog()->isVisible(); }))
        << "the dialog stayed";
    for (const char* sheet : sheets)
        EXPECT_TRUE(opened(sheet)) << sheet << " closed under the dialog";
    // The desktop gives the window the keys again.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // With closed at 2 Escape must close exportShareSheet while settingsSheet and exportForm stay;
    // at 1 it closes exportForm while settingsSheet stays; at 0 nothing lies below. A single
    // Escape that closed two sheets would fail the inner check.
    for (int closed = 2; closed >= 0; --closed) {
        harness.pressKey(Qt::Key_Escape);
        ASSERT_TRUE(harness.waitFor([&] { return !opened(sheets[closed]); })) << sheets[closed] << " stayed";
        for (int below = 0; below < closed; ++below)
            EXPECT_TRUE(opened(sheets[below])) << sheets[below] << " closed before " << sheets[closed];
    }
}

TEST_F(MainWindowOnFolder, ToolbarButtonsPinOpenTheMiniWindowAndAskForSettings) {
    start();
    QuickHarness harness;
    QQuickWindow* window = harness.load(QStringLiteral("import Quorva\nMainWindow {}"));
    ASSERT_TRUE(window);
    // The test creates the window itself, so it also has to tell the pin which window to keep on
    // top.
    context->windowPin()->setMainWindow(window);
    buildMiniWindowsIn(harness);
    QQuickItem* pin = harness.require(QStringLiteral("pinButton"));
    ASSERT_TRUE(pin);
    EXPECT_EQ(QQmlProperty::read(pin, QStringLiteral("symbolName")).toString(), QStringLiteral("pin"));
    harness.click(pin);
    EXPECT_TRUE(context->windowPin()->isPinned());
    // Checks the window's real flag as well as the pin's own state, because only the flag has an
    // effect on the desktop.
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(QQmlProperty::read(harness.require(QStringLiteral("pinButton")), QStringLiteral("symbolName"))
                  .toString(),
              QStringLiteral("pin.fill"));

    harness.click(QStringLiteral("pipButton"));
    ASSERT_TRUE(context->miniWindow()->isOpen());
    QQuickWindow* mini = context->miniWindow()->window();
    // The mini window comes from the factory set above, and its flags are what make it a frameless
    // tool window that floats over others.
    EXPECT_TRUE(mini->flags().testFlag(Qt::Tool));
    EXPECT_TRUE(mini->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(mini->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(QQmlProperty::read(harness.require(QStringLiteral("pipButton")), QStringLiteral("symbolName"))
                  .toString(),
              QStringLiteral("pip.exit"));
    harness.click(QStringLiteral("pipButton"));
    EXPECT_FALSE(context->miniWindow()->isOpen());

    QSignalSpy settings(context.get(), &AppContext::openSettingsRequested);
    harness.click(QStringLiteral("settingsButton"));
    EXPECT_EQ(settings.count(), 1);
}

// The history's share button opens the export sheet on the history's records, each time it is
// pressed; the history holds still while the sheet is open and follows the data again once it closes.
TEST_F(MainWindowOnFolder, TheHistorysShareButtonOpensTheExportSheetUntilItCloses) {
    // Written before start(), so that the state finds the records when it first loads the folder.
    writeDemoRecords(location.folder, QDateTime::currentDateTime());
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow { width: 900; height: 1600 }")));
    // The share button becomes usable only with the records loaded, and a click on it while
    // disabled would do nothing.
    ASSERT_TRUE(harness.waitFor(
        [&] { return !state->isLoading() && harness.require(QStringLiteral("shareButton"))->isEnabled(); }));
    // The controller is read from the section's QML property, since exportOpen is what holds the
    // history still and is not visible in the window.
    auto* history =
        QQmlProperty::read(harness.find(QStringLiteral("historySection")), QStringLiteral("controller"))
            .value<QObject*>();
    ASSERT_TRUE(history);
    // Opened twice because a flag or sheet not reset on closing would only show up at the second
    // press.
    for (int opening = 0; opening < 2; ++opening) {
        harness.click(QStringLiteral("shareButton"));
        QObject* sheet = nullptr;
        ASSERT_TRUE(harness.waitFor([&] {
            sheet = harness.find(QStringLiteral("exportSheet"));
            return sheet && sheet->property("opened").toBool();
        })) << "opening "
            << opening;
        EXPECT_TRUE(history->property("exportOpen").toBool());
        // The summary is filled in after the sheet opens; its ending " records" is taken as the
        // sign that the count has arrived.
        EXPECT_TRUE(harness.waitFor([&] {
            return text(harness, QStringLiteral("exportSummary")).endsWith(QStringLiteral(" records"));
        })) << text(harness, QStringLiteral("exportSummary")).toStdString();
        harness.click(QStringLiteral("exportSheetCancel"));
        EXPECT_TRUE(harness.waitFor([&] { return !sheet->property("visible").toBool(); }));
        EXPECT_TRUE(harness.waitFor([&] { return !history->property("exportOpen").toBool(); }));
    }
}

TEST_F(MainWindowOnFolder, TheUpdatePromptComesAfterSevenDaysAndEnablingRemovesIt) {
    start();
    ShellOptions options;
    // The new context uses the same settings object as the one start() made, so it has to be
    // fetched before that context is replaced.
    options.defaults = context->defaults();
    // The first launch is stored as the present moment and this clock runs 8 days ahead, so the
    // service sees 8 days gone by, one more than the seven it waits for.
    options.now = [] { return QDateTime::currentDateTimeUtc().addDays(8); };
    // Points at the machine itself, so a check for updates would not go out to a public server.
    options.manifestURL = QUrl(QStringLiteral("http://127.0.0.1:9/downloads/version.json"));
    context->defaults()->setValue(UpdateCheckService::firstLaunchKey, QDateTime::currentDateTimeUtc());
    // The first launch and the clock are set before this line, so the service finds them when it
    // is built. The assignment destroys the context that start() installed, which is why install()
    // has to follow before any QML loads.
    context = std::make_unique<AppContext>(*state, *commands, options);
    AppContext::install(context.get());
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    ASSERT_TRUE(harness.require(QStringLiteral("enableUpdatesButton")));
    EXPECT_TRUE(harness.require(QStringLiteral("dismissUpdatesButton")));
    harness.click(QStringLiteral("dismissUpdatesButton"));
    EXPECT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("updatePill")) == nullptr; }));
    // The pill could vanish for the moment only; the service itself must know that the prompt was
    // dismissed.
    EXPECT_TRUE(context->updateCheck()->isDismissed());
}

using ScreenshotsShell = MainWindowOnFolder;

// The alias reuses the fixture under a second suite name, so a test filter can run or skip the
// picture-making tests as a group.
TEST_F(ScreenshotsShell, MainWindowWithTodaysRecords) {
    writeDemoRecords(location.folder, QDateTime::currentDateTime());
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    // The demo records include two timers that are still running, so both conditions together mean
    // the window has its full content.
    ASSERT_TRUE(
        harness.waitFor([&] { return state->runningTimers().size() == 2 && !state->isLoading(); }, 10000));
    // Leaves time for the view to draw and settle after the state is ready; a picture taken at
    // once could catch it half laid out.
    harness.processEvents(200);
    harness.capture(QStringLiteral("shell-main-window.png"));
}

TEST_F(ScreenshotsShell, QuitAsksWhileChangesAreNotSaved) {
    writeDemoRecords(location.folder, QDateTime::currentDateTime());
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    ASSERT_TRUE(harness.waitFor([&] { return !state->isLoading(); }, 10000));
    QuitGuard& guard = *context->quitGuard();
    // Replaces the ending with nothing, so that answering the question by mistake could not end
    // the test program.
    guard.setQuit([] {});
    guard.setUnwrittenQuery([] {
        return QtFuture::makeReadyFuture(
            QuitGuard::Unwritten{3, 2, QStringLiteral("No space left on device")});
    });
    // Asks the guard directly instead of pressing Ctrl+Q; the picture needs only the question, and
    // the key is tested above.
    guard.requestQuit();
    ASSERT_TRUE(harness.waitFor(
        [&] { return harness.find(QStringLiteral("quitAlert"))->property("opened").toBool(); }));
    harness.processEvents(300);
    harness.capture(QStringLiteral("shell-quit-unsaved-changes.png"));
    // Answers the question, so no quit is left pending when the window and context are taken down.
    guard.keepOpen();
}

TEST_F(ScreenshotsShell, UpdatePillAndPrompt) {
    start();
    ShellOptions options;
    options.defaults = context->defaults();
    options.manifestURL = QUrl(QStringLiteral("http://127.0.0.1:9/downloads/version.json"));
    options.now = [] { return QDateTime::currentDateTimeUtc().addDays(8); };
    options.defaults->setValue(UpdateCheckService::firstLaunchKey, QDateTime::currentDateTimeUtc());
    // The first round has checks enabled and shows the button for a newer version; the second has
    // them disabled and shows the prompt, since 8 days have passed.
    for (const bool enabled : {true, false}) {
        options.defaults->setValue(UpdateCheckService::enabledKey, enabled);
        // Stored as if an earlier check had found it, so the update button appears without any
        // download. The value has to be higher than the running version.
        options.defaults->setValue(UpdateCheckService::latestVersionKey, QStringLiteral("9.9"));
        // Declared before the harness so that it is destroyed after it; the QML uses this context
        // until the harness is gone.
        auto shown = std::make_unique<AppContext>(*state, *commands, options);
        AppContext::install(shown.get());
        QuickHarness harness;
        ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow { width: 520; height: 200 }")));
        ASSERT_TRUE(harness.require(enabled ? QStringLiteral("updateAvailableButton")
                                            : QStringLiteral("enableUpdatesButton")));
        harness.processEvents(100);
        const QString name =
            enabled ? QStringLiteral("shell-toolbar-update.png") : QStringLiteral("shell-toolbar-prompt.png");
        harness.capture(name);
    }
    // The contexts of the loop no longer exist. Putting the fixture's own back keeps the installed
    // pointer from referring to a destroyed object.
    AppContext::install(context.get());
}

TEST_F(ScreenshotsShell, FileMenuShowsEachShortcut) {
    start();
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    ASSERT_TRUE(openFileMenu(harness));
    // Reads the shortcut as shown in the row, not as set on the action, since the picture is about
    // what the user sees.
    const auto shortcutOf = [&](const QString& item) {
        QQuickItem* row = harness.require(item);
        QQuickItem* text = row ? row->findChild<QQuickItem*>(QStringLiteral("shortcutText")) : nullptr;
        return text ? QQmlProperty::read(text, QStringLiteral("text")).toString() : QString();
    };
    ASSERT_TRUE(
        harness.waitFor([&] { return harness.item(QStringLiteral("startTimerActionItem")) != nullptr; }));
    EXPECT_EQ(shortcutOf(QStringLiteral("startTimerActionItem")), QStringLiteral("Ctrl+N"));
    EXPECT_EQ(shortcutOf(QStringLiteral("stopAllTimersActionItem")), QStringLiteral("Ctrl+."));
    EXPECT_EQ(shortcutOf(QStringLiteral("quitActionItem")), QStringLiteral("Ctrl+Q"));
    harness.processEvents(200);
    harness.capture(QStringLiteral("shell-file-menu.png"));
}

TEST_F(ScreenshotsShell, FileMenuDuringTheSetupShowsWhatCannotRun) {
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    ASSERT_TRUE(openFileMenu(harness));
    // Quit is the row to wait for here because it is in the menu whether or not a folder has been
    // chosen.
    ASSERT_TRUE(harness.waitFor([&] { return harness.item(QStringLiteral("quitActionItem")) != nullptr; }));
    harness.processEvents(200);
    harness.capture(QStringLiteral("shell-file-menu-setup.png"));
}

TEST_F(ScreenshotsShell, StorageSetupAfterTheChosenFolderWentMissing) {
    // Set before start() so that the setup knows of it from the beginning. The path is only shown,
    // so nothing has to exist there.
    location.unusable = QStringLiteral("/media/backup/Sync/Quorva Time Records");
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    EXPECT_TRUE(harness.require(QStringLiteral("storageSetupMissingFolder"))->isVisible());
    harness.processEvents(100);
    harness.capture(QStringLiteral("shell-storage-setup-missing-folder.png"));
}

TEST_F(ScreenshotsShell, StorageSetup) {
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    // With refuse set, FreshLocation throws without looking at the path, so the folder handed over
    // below need not exist and the picture shows the setup after a failed choice.
    location.refuse = true;
    // Gives the choice to the setup directly, without a dialog that could end up over the window
    // in the picture.
    context->storageSetup()->handleFolderSelected(
        QUrl::fromLocalFile(QStringLiteral("/Volumes/Backup/Quorva")));
    harness.processEvents(100);
    harness.capture(QStringLiteral("shell-storage-setup.png"));
}

} // namespace
} // namespace quorva::test
