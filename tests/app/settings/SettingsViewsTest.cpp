/*
 * Works the settings sheet, the report sheet and the CSV form in a real window by keys, clicks and
 * wheel turns, then compares what shows with the state, the store and the files on disk. A test
 * calls begin() to build the state, the commands and the installed context, and only then loads
 * its window. Tags and records written before begin() come in with its load, while later ones need
 * another loadData(). Work queued on the manual executors moves on only through run(), settle() or
 * settleUntil(), whereas harness.waitFor() suits changes of the window alone. The harness is a
 * local of the test, so the window is gone before TearDown() takes the context away. The last
 * tests use the same fixture to save pictures.
 */
#include "FileDialogs.h"
#include "QuickTestSupport.h"
#include "SettingsTestSupport.h"
#include "UserPointer.h"
#include "shared/storage/HybridStorageService.h"
#include "support/Files.h"

#include "app/components/DateStyles.h"
#include "app/components/FilePicker.h"
#include "app/components/FolderPicker.h"
#include "app/export/ExportSheetController.h"
#include "app/settings/SettingsController.h"
#include "app/settings/SettingsServices.h"
#include "app/settings/SettingsTagList.h"
#include "app/shell/AppContext.h"
#include "app/state/AppStateCommands.h"
#include "shared/models/TagColorGenerator.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QTest>
#include <QToolButton>

#include <QScopeGuard>
#include <time.h>
#include <tuple>
#include <unistd.h>

namespace quorva::test {
namespace {

// The item is looked up afresh at each check, because a sheet may make it only when it opens. The
// result is false if it never shows, and callers that drop the result leave the failure to their
// next require() or click.
bool waitVisible(QuickHarness& harness, const char* name) {
    return harness.waitFor([&harness, name] {
        QQuickItem* item = harness.item(name);
        return item && item->isVisible();
    });
}

// Sets an environment variable for the scope: the machine's zone (TZ), the temporary folder (TMPDIR).
class ScopedVariable {
public:
    // The old value and the flag are taken in the initialiser list, before the body overwrites the
    // variable. Both are needed because qgetenv() gives an empty array for an unset variable as
    // well as for an empty one.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name)) {
        // The C library keeps the zone it has read, so a new TZ counts for local time only after
        // tzset(). For TMPDIR the call changes nothing.
        qputenv(name, value);
        ::tzset();
    }
    // A variable that was not set is removed rather than set to nothing: an empty TZ means UTC to
    // the C library, not the machine's own zone, and would carry over into the tests that follow.
    ~ScopedVariable() {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
        ::tzset();
    }

private:
    // Only the pointer is kept and the destructor still reads it, so the name has to outlive the
    // object. A string literal does.
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// The item named `name` inside `parent` (rows repeat their buttons' names).
QQuickItem* childNamed(QQuickItem* parent, const QString& name) {
    // Null is accepted so that the result of a lookup can be passed straight in; a missing row
    // then gives a null button for the caller to check.
    if (!parent)
        return nullptr;
    // The parent itself counts as a match, not only what is below it.
    if (parent->objectName() == name)
        return parent;
    // Depth first over the visual children, and the first match wins. Where a name repeats inside
    // one parent, the later ones are never reached, so the search has to start at the right row.
    for (QQuickItem* child : parent->childItems())
        if (QQuickItem* found = childNamed(child, name))
            return found;
    return nullptr;
}

// A missing object reads as an empty string, so a comparison with the expected text fails with a
// message instead of crashing. An empty result therefore does not tell an empty text from an
// absent item.
QString textOf(QuickHarness& harness, const QString& name) {
    QObject* object = harness.find(name);
    return object ? QQmlProperty::read(object, "text").toString() : QString();
}

// A button in the test's window that opens its sheet again, as the main window's settings button
// and the history's share button do.
constexpr const char* openSheetButton =
    "Button { objectName: \"openSheetButton\"; text: \"Open\"; onClicked: sheet.open() }";

class SettingsViews : public SettingsOnFolder {
protected:
    // The context is built from the state and these commands, so it is declared after them and
    // goes first when the members are destroyed.
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;

    // Taken down in the reverse order of begin(). Queued work is finished while everything still
    // exists, the installed pointer is cleared before its object is deleted, and the commands go
    // before the base class ends the state they refer to.
    void TearDown() override {
        settle();
        AppContext::install(nullptr);
        context.reset();
        commands.reset();
        SettingsOnFolder::TearDown();
    }

    // startSettings() makes the state and runs its first load, so the commands and the context can
    // take references to it. install() gets a bare pointer and the fixture keeps the ownership,
    // which is why TearDown() has to clear it.
    void begin() {
        startSettings();
        commands = std::make_unique<AppStateCommands>(*state);
        context = std::make_unique<AppContext>(*state, *commands);
        AppContext::install(context.get());
    }

    // The tests count on these numbers: three records, all in March 2025, one for "Client work",
    // one for "Reading" and one without a tag. "Design" has none, which makes it the tag that can
    // be deleted without touching a record, and "Old project" is the only archived one.
    void someData() {
        const Tag client = storedTag("Client work");
        const Tag reading = storedTag("Reading");
        storedTag("Design");
        storedTag("Old project", true);
        storedRecord(local(2025, 3, 3, 9), local(2025, 3, 3, 11, 30), client.id(), "Quarterly planning");
        storedRecord(local(2025, 3, 4, 13), local(2025, 3, 4, 14), reading.id(), "Paper on CRDTs");
        storedRecord(local(2025, 3, 5, 8), local(2025, 3, 5, 8, 45), std::nullopt, "Inbox");
    }

    // Opening with WriteOnly empties a file that is already there. So "03" replaces the month that
    // someData() filled, while "02" adds a broken file for a month without records. The state must
    // exist already, for the damage is noticed by the load at the end.
    void damageMonth(const QString& month) {
        QDir().mkpath(folder + "/records/2025");
        QFile file(folder + "/records/2025/" + month + ".automerge");
        file.open(QIODevice::WriteOnly);
        file.write("not a document");
        file.close();
        run(state->loadData());
    }

    // The timer fires once, just after the window is made, and opens the sheet; to open it again a
    // test clicks the extra button. The result is null when the QML does not load, so callers
    // assert on it before anything else.
    static QQuickWindow* openSettings(QuickHarness& harness, QSize size = {820, 900}) {
        QQuickWindow* window = harness.load(
            QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Quorva\nThemedWindow { "
                           "width: 820; height: 900; color: Theme.groupedBackground; "
                           "SettingsSheet { id: sheet } Timer { running: true; interval: 1; "
                           "onTriggered: sheet.open() } %1 }")
                .arg(QLatin1StringView(openSheetButton)));
        if (window) {
            // The QML text has a fixed size, and the wanted one is set here. The sheet is asked to
            // be 40 pixels lower than the window: 860 for a window of 900, 420 for one of 460.
            window->resize(size);
            // Tall enough to show the whole list in one picture.
            QQmlProperty::write(harness.find("settingsSheet"), "preferredHeight", size.height() - 40);
            // The result is not checked here, as a sheet that did not open fails the test's own
            // lookups. The events that follow give the opening time to end before places are
            // measured.
            waitVisible(harness, "addTagButton");
            harness.processEvents(200);
        }
        return window;
    }

    // Null when the sheet is missing or its property holds no such object. The controller belongs
    // to the sheet's side, so it is not to be deleted or used after the harness has gone.
    static SettingsController* controllerOf(QuickHarness& harness) {
        return QQmlProperty::read(harness.find("settingsSheet"), "controller").value<SettingsController*>();
    }

    // Measured in the scene, so items from different parents can be compared. A missing item is
    // recorded as a failure and gives -1, which lets the test go on to its other comparisons.
    static qreal top(QuickHarness& harness, const char* name) {
        QQuickItem* item = harness.item(name);
        EXPECT_TRUE(item) << name;
        return item ? item->mapToScene({0, 0}).y() : -1;
    }

    // Events run first, so that the picture is not taken in the middle of an opening, a scroll or
    // a fade.
    void save(QuickHarness& harness, const QString& name) {
        harness.processEvents(300);
        harness.capture(name);
    }
};

// One open sheet is taken through three states in turn: all well, a month that cannot be read, and
// both messages showing. Order is judged by the tops of the sections on the screen, not by their
// order in the object tree.
TEST_F(SettingsViews, SectionsAppearInOrderWithTheirControls) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));

    for (const char* name :
         {"addTagButton", "importHeyButton", "importTogglButton", "exportFormatPicker", "exportButton",
          "dataFolderButton", "copyPathButton", "checkForUpdatesToggle", "showTrayIconToggle",
          "settingsVersion", "tagRow-Client work", "tagRow-Old project"})
        EXPECT_TRUE(harness.require(name)) << name;
    for (const char* hidden : {"storageProblemsSection", "settingsErrorLine", "settingsImportLine",
                               "settingsUpdateAvailableRow", "tagRemovalBlockedNote"}) {
        // A row that does not apply may be missing altogether or made and hidden. Both are
        // accepted, so item() is used here and not require().
        QQuickItem* item = harness.item(hidden);
        EXPECT_TRUE(!item || !item->isVisible()) << hidden;
    }
    EXPECT_LT(top(harness, "settingsTagsSection"), top(harness, "settingsDataSection"));
    EXPECT_LT(top(harness, "settingsDataSection"), top(harness, "settingsUpdatesSection"));
    EXPECT_LT(top(harness, "settingsUpdatesSection"), top(harness, "settingsTraySection"));
    EXPECT_LT(top(harness, "settingsTraySection"), top(harness, "settingsAboutSection"));
    EXPECT_LT(top(harness, "tagRow-Reading"), top(harness, "tagRow-Old project"))
        << "archived tags come last";

    // The export format picker renames the export button.
    SettingsController* controller = controllerOf(harness);
    ASSERT_TRUE(controller);
    // Choosing another data folder starts beside the one in use.
    EXPECT_EQ(QQmlProperty::read(harness.find("dataFolderDialog"), "startFolder").toUrl(),
              QUrl::fromLocalFile(QFileInfo(folder).absolutePath()));
    // The keys are pressed only once the popup says it is opened, which comes after its opening
    // has run; sent earlier, they might not reach its list. Down moves from CSV to Toggl and
    // Return takes it.
    harness.click("exportFormatPicker");
    ASSERT_TRUE(harness.waitFor(
        [&] { return QQmlProperty::read(harness.find("exportFormatPicker"), "popup.opened").toBool(); }));
    harness.pressKey(Qt::Key_Down);
    harness.pressKey(Qt::Key_Return);
    EXPECT_EQ(QQmlProperty::read(harness.require("exportButton"), "text").toString(), "Export to Toggl");

    // Warnings bring the storage problems in between Data and Updates, and the blocked-deletion note.
    damageMonth("03");
    // The sheet was open before the damage, so the warnings have to reach it through the reload
    // alone, without it being opened again.
    harness.processEvents(50);
    ASSERT_TRUE(harness.require("storageProblemsSection"));
    EXPECT_TRUE(harness.require("storageProblemCopyPath"));
    EXPECT_TRUE(harness.require("tagRemovalBlockedNote"));
    EXPECT_LT(top(harness, "settingsDataSection"), top(harness, "storageProblemsSection"));
    EXPECT_LT(top(harness, "storageProblemsSection"), top(harness, "settingsUpdatesSection"));

    // With both messages, the red line comes before the green one, both after the tray section.
    controller->messages()->setImportMessage("Imported 3 records, 1 new tags");
    controller->messages()->setErrorMessage("Access to the selected folder was denied");
    // New lines get their places when the layout is brought up to date for a frame. Read before
    // that, the tops could still be those of the old layout.
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_LT(top(harness, "settingsTraySection"), top(harness, "settingsErrorLine"));
    EXPECT_LT(top(harness, "settingsErrorLine"), top(harness, "settingsImportLine"));
    EXPECT_LT(top(harness, "settingsImportLine"), top(harness, "settingsAboutSection"));
}

// The window keeps one sheet object for both showings, so a choice left in it would still be there
// the second time. Both the picker's text and the button's are checked, since either could be
// reset without the other.
TEST_F(SettingsViews, TheExportFormatIsChosenInThePickerAndCsvAgainWhenTheSheetReopens) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    const auto buttonText = [&] {
        return QQmlProperty::read(harness.require("exportButton"), "text").toString();
    };
    EXPECT_EQ(buttonText(), "Export to CSV");

    harness.click("exportFormatPicker");
    ASSERT_TRUE(harness.waitFor(
        [&] { return QQmlProperty::read(harness.find("exportFormatPicker"), "popup.opened").toBool(); }));
    harness.pressKey(Qt::Key_Down);
    harness.pressKey(Qt::Key_Return);
    EXPECT_EQ(QQmlProperty::read(harness.find("exportFormatPicker"), "currentText").toString(), "Toggl");
    EXPECT_EQ(buttonText(), "Export to Toggl");

    harness.click("settingsSheetConfirm");
    QObject* sheet = harness.find("settingsSheet");
    // The button that opens the sheet again lies in the window behind it, so the sheet has to be
    // gone before the click.
    ASSERT_TRUE(harness.waitFor([&] { return !QQmlProperty::read(sheet, "visible").toBool(); }));
    harness.click("openSheetButton");
    ASSERT_TRUE(waitVisible(harness, "exportButton"));
    EXPECT_EQ(buttonText(), "Export to CSV");
    EXPECT_EQ(QQmlProperty::read(harness.find("exportFormatPicker"), "currentText").toString(), "CSV");
}

// The update check is played by a few lambdas over two locals, so the test decides whether a
// manifest exists and sees each call that the switch makes.
TEST_F(SettingsViews, TheUpdateSwitchTurnsTheCheckOnAndOffAndShowsWhatItFound) {
    struct Build {
        const char* name;
        bool available;
    };
    begin();
    for (const Build build : {Build{"with a manifest", true}, Build{"without one", false}}) {
        SCOPED_TRACE(build.name);
        // These two are captured by reference in the services, so they are declared before them.
        // At the end of each round the harness goes first, then the guard takes the services out,
        // and only then do these variables end; the sheet never calls into a variable that is
        // gone.
        bool enabled = false;
        QList<bool> switched;
        SettingsServices services;
        services.isUpdateCheckAvailable = [&] { return build.available; };
        services.isUpdateCheckEnabled = [&] { return enabled; };
        services.setUpdateCheckEnabled = [&](bool on) {
            switched.append(on);
            enabled = on;
        };
        // The found version depends on the switch: "9.1" while it is on and empty while it is off.
        // An empty version is what keeps the row hidden.
        services.availableVersion = [&] { return enabled ? QStringLiteral("9.1") : QString(); };
        services.updateHost = QStringLiteral("updates.example.org");
        SettingsServices::install(services);
        const auto uninstall = qScopeGuard([] { SettingsServices::install({}); });
        QuickHarness harness;
        ASSERT_TRUE(openSettings(harness));
        if (!build.available) {
            QQuickItem* section = harness.item("settingsUpdatesSection");
            EXPECT_TRUE(!section || !section->isVisible()) << "no manifest, no update check to switch";
            continue;
        }
        QQuickItem* toggle = harness.require("checkForUpdatesToggle");
        ASSERT_TRUE(toggle);
        EXPECT_FALSE(QQmlProperty::read(toggle, "checked").toBool());
        QQuickItem* found = harness.item("settingsUpdateAvailableRow");
        EXPECT_TRUE(!found || !found->isVisible());
        QObject* section = harness.find("settingsUpdatesSection");
        EXPECT_TRUE(QQmlProperty::read(section, "footer").toString().contains("updates.example.org"));

        harness.click(toggle);
        // The whole list is compared, so a second call for the same click, or one made merely by
        // opening the sheet, fails as well. After both clicks it holds exactly true, then false.
        EXPECT_EQ(switched, QList<bool>{true});
        EXPECT_TRUE(QQmlProperty::read(toggle, "checked").toBool());
        ASSERT_TRUE(waitVisible(harness, "settingsUpdateAvailableRow"));
        EXPECT_EQ(QQmlProperty::read(harness.find("settingsUpdateAvailableRow"), "detail").toString(), "9.1");

        harness.click(toggle);
        EXPECT_EQ(switched, (QList<bool>{true, false}));
        EXPECT_FALSE(QQmlProperty::read(toggle, "checked").toBool());
        EXPECT_FALSE(harness.item("settingsUpdateAvailableRow")->isVisible());
    }
}

// The part of an item that the sheet shows: inside every clipping item around it.
QRectF shownPart(QQuickItem* item) {
    // Starts from the item's full rectangle in the scene and cuts it with each clipping ancestor.
    // A row from 300 to 340 in a list that ends at 320 keeps a height of 20, and one wholly
    // outside gives an empty rectangle of height 0. Visibility is not looked at, and the items are
    // taken as unscaled.
    QRectF shown(item->mapToScene({0, 0}), item->size());
    for (QQuickItem* around = item->parentItem(); around; around = around->parentItem())
        if (around->clip())
            shown &= QRectF(around->mapToScene({0, 0}), around->size());
    return shown;
}

// Thousands of tags: the sheet makes only the rows in sight (the main window holds the sheet from its
// start, so every row made costs memory at once), and scrolls as a whole to the last tag.
TEST_F(SettingsViews, ThousandsOfTagsMakeOnlyTheRowsInSightAndScrollToTheLast) {
    begin();
    QList<Tag> many;
    // The number is padded to four digits, so that sorting by name and by number agree: "Project
    // 0000" is the first row and "Project 4999" the last.
    for (int i = 0; i < 5000; ++i)
        many.append(Tag(QUuid::createUuid(), QStringLiteral("Project %1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("#4a90d9"), utc(2025, 3, 1), false));
    // All tags are written in one call, which spares 5000 separate creations. The state has
    // already loaded an empty folder by now, hence the load after it.
    HybridStorageService(folder, QTimeZone::utc()).saveTags(many);
    run(state->loadData());
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));

    QQuickItem* list = harness.require("settingsTagList");
    // Counts the children of the view's content item. These can include more than the rows, so the
    // count is an upper bound on the rows made, and the limit of 40 leaves room for that.
    const auto rowsMade = [&] {
        return QQmlProperty::read(list, "contentItem").value<QQuickItem*>()->childItems().size();
    };
    EXPECT_TRUE(harness.require("tagRow-Project 0000")->isVisible());
    EXPECT_LE(rowsMade(), 40);
    EXPECT_TRUE(harness.require("addTagButton")->isVisible()) << "the rest of the sheet follows the list";

    // The sheet's scroll bar, dragged from top to bottom as a user would, then the wheel back up
    // to the last tag.
    QQuickItem* bar = harness.require("settingsScrollBar");
    // The drag starts just inside the bar's top and ends 20 pixels past its bottom, so that it
    // covers the whole range and leaves the sheet at its end, where the sections after the tags
    // are.
    harness.drag(bar, QPointF(bar->width() / 2, 2), QPointF(bar->width() / 2, bar->height() + 20), 20);
    harness.processEvents(100);
    UserPointer pointer(harness.window());
    QQuickItem* scroll = harness.require("settingsScroll");
    const QPointF over = scroll->mapToScene({scroll->width() / 2, scroll->height() / 2});
    // The row is looked up each time, because it exists only while it is near the visible part; no
    // row counts as not in sight. The half pixel allows for fractional places.
    const auto lastInSight = [&] {
        QQuickItem* last = harness.item("tagRow-Project 4999");
        return last && shownPart(last).height() >= last->height() - 0.5;
    };
    // A negative notch scrolls up. The limit ends the loop when the row never comes, and the check
    // after it then reports the failure.
    for (int notch = 0; notch < 40 && !lastInSight(); ++notch) {
        pointer.wheel(over, -1);
        harness.processEvents(50);
    }
    EXPECT_TRUE(lastInSight());
    // Counted again after the long scroll: rows left behind have to be let go, not gathered up on
    // the way.
    EXPECT_LE(rowsMade(), 40);
}

// Thirteen tags: the thirteenth shows whole between the twelfth and "Add Tag" wherever the user
// scrolls the sheet to find it, in a tall window and in a short one, and again after a reload.
TEST_F(SettingsViews, EveryTagShowsInPlaceBetweenTheOthersAndAddTag) {
    // Checks places as well as presence. A list whose height is one row short would still have the
    // thirteenth row, but cut off or lying under "Add Tag".
    begin();
    for (int i = 1; i <= 13; ++i)
        storedTag(QStringLiteral("Tag %1").arg(i, 2, 10, QLatin1Char('0')));
    run(state->loadData());
    for (const QSize size : {QSize(820, 900), QSize(820, 460)}) {
        SCOPED_TRACE(size.height());
        QuickHarness harness;
        ASSERT_TRUE(openSettings(harness, size));
        UserPointer pointer(harness.window());
        QQuickItem* scroll = harness.require("settingsScroll");
        const QPointF over = scroll->mapToScene({scroll->width() / 2, scroll->height() / 2});
        // The first pass looks at the sheet as opened, and the second at what the reload at the
        // end of the first has left.
        for (int pass = 0; pass < 2; ++pass) {
            QQuickItem* addTag = harness.require("addTagButton");
            QQuickItem* sheetList = QQmlProperty::read(scroll, "contentItem").value<QQuickItem*>();
            for (int notch = 0; notch < 40 && shownPart(addTag).height() < addTag->height() - 0.5; ++notch) {
                // The direction is worked out anew for each notch from the button's top against
                // that of the visible part. If a notch carries it out over the top, the next one
                // goes back.
                const bool below = addTag->mapToScene({0, 0}).y() > scroll->mapToScene({0, 0}).y();
                pointer.wheel(over, below ? 1 : -1);
                // A wheel notch moves the content over several frames. Without waiting for rest,
                // the next measurement would be of a place the sheet is only passing through.
                harness.waitFor([&] { return !sheetList->property("moving").toBool(); });
            }
            ASSERT_GE(shownPart(addTag).height(), addTag->height() - 0.5) << "Add Tag never came into sight";
            QQuickItem* last = harness.item("tagRow-Tag 13");
            ASSERT_TRUE(last) << "the thirteenth tag has no row";
            EXPECT_GE(shownPart(last).height(), last->height() - 0.5) << "the thirteenth tag is hidden";
            // The last row may end up to 6 pixels from the button, while neighbouring rows have to
            // meet within half a pixel. A hidden or doubled row between them would open a gap of a
            // row's height.
            EXPECT_NEAR(last->mapToScene({0, last->height()}).y(), addTag->mapToScene({0, 0}).y(), 6);
            QQuickItem* twelfth = harness.item("tagRow-Tag 12");
            ASSERT_TRUE(twelfth);
            EXPECT_NEAR(twelfth->mapToScene({0, twelfth->height()}).y(), last->mapToScene({0, 0}).y(), 0.5);
            run(state->loadData());
            harness.processEvents(200);
        }
    }
}

// The list follows a change of data folder made in the open sheet: from fifteen tags to twenty-one,
// the twenty-first shows whole between the twentieth and "Add Tag".
TEST_F(SettingsViews, EveryTagOfAFolderChosenInTheSheetShows) {
    // The first folder's tags are named "Tag" and the second's "Other", so a row left over from
    // the old folder cannot be taken for one of the new.
    begin();
    for (int i = 1; i <= 15; ++i)
        storedTag(QStringLiteral("Tag %1").arg(i, 2, 10, QLatin1Char('0')));
    run(state->loadData());
    const QString other = root.filePath("other");
    QList<Tag> more;
    for (int i = 1; i <= 21; ++i)
        more.append(Tag(QUuid::createUuid(), QStringLiteral("Other %1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("#4a90d9"), utc(2025, 3, 1), false));
    // The second folder is filled before it is chosen, by a storage service of its own, so the app
    // meets it as an existing data folder.
    HybridStorageService(other, testZone()).saveTags(more);

    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, QSize(820, 460)));
    UserPointer pointer(harness.window());
    QQuickItem* scroll = harness.require("settingsScroll");
    QQuickItem* sheetList = QQmlProperty::read(scroll, "contentItem").value<QQuickItem*>();
    const QPointF over = scroll->mapToScene({scroll->width() / 2, scroll->height() / 2});
    // The wheel turned over the sheet until the item shows whole.
    const auto bringIntoSight = [&](QQuickItem* item) {
        // At most 40 notches, each measured at rest. The returned value tells whether the item
        // ended up whole in sight, so a caller can assert on it instead of clicking something
        // hidden.
        for (int notch = 0; notch < 40 && shownPart(item).height() < item->height() - 0.5; ++notch) {
            const bool below = item->mapToScene({0, 0}).y() > scroll->mapToScene({0, 0}).y();
            pointer.wheel(over, below ? 1 : -1);
            harness.waitFor([&] { return !sheetList->property("moving").toBool(); });
        }
        return shownPart(item).height() >= item->height() - 0.5;
    };

    auto* picker = qobject_cast<FolderPicker*>(harness.find("dataFolderDialog"));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(bringIntoSight(harness.require("dataFolderButton")));
    harness.click("dataFolderButton");
    // The picker has a dialog only once it has been opened, so the pointer is checked before the
    // dialog is asked anything.
    ASSERT_TRUE(harness.waitFor([&] { return picker->dialog() && picker->dialog()->isVisible(); }));
    ASSERT_TRUE(test::pasteAndAccept(picker->dialog(), other));
    // The new folder's services get an executor of their own, which settleUntil() runs. Both
    // conditions are needed: the picker may close before the 21 tags are loaded.
    ASSERT_TRUE(settleUntil([&] { return !picker->isOpen() && state->tags().size() == 21; }));

    QQuickItem* addTag = harness.require("addTagButton");
    ASSERT_TRUE(bringIntoSight(addTag)) << "Add Tag never came into sight";
    QQuickItem* last = harness.item("tagRow-Other 21");
    ASSERT_TRUE(last) << "the last tag has no row";
    EXPECT_GE(shownPart(last).height(), last->height() - 0.5) << "the last tag is hidden";
    EXPECT_NEAR(last->mapToScene({0, last->height()}).y(), addTag->mapToScene({0, 0}).y(), 6);
    QQuickItem* before = harness.item("tagRow-Other 20");
    ASSERT_TRUE(before);
    EXPECT_NEAR(before->mapToScene({0, before->height()}).y(), last->mapToScene({0, 0}).y(), 0.5);
}

TEST_F(SettingsViews, TagsThatArriveAfterTheSheetWasMadeOfferTheirActions) {
    // The sheet exists from the start; tags come later with a load, an import or the add sheet.
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    // Two ways for a tag to arrive: this one is written to the store behind the state's back and
    // comes in with the load, the other is made through the state itself.
    storedTag("Loaded");
    run(state->loadData());
    run(state->createTag("Created"));
    harness.processEvents(100);
    for (const char* name : {"tagRow-Loaded", "tagRow-Created"}) {
        QQuickItem* row = harness.require(name);
        ASSERT_TRUE(row) << name;
        QQuickItem* archive = nullptr;
        QQuickItem* remove = nullptr;
        // A std::function, because the lambda calls itself. It visits the whole row in one pass
        // and notes both buttons.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == QStringLiteral("tagArchiveButton"))
                archive = item;
            if (item->objectName() == QStringLiteral("tagDeleteButton"))
                remove = item;
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(row);
        ASSERT_TRUE(archive && remove) << name;
        EXPECT_TRUE(archive->isVisible()) << name;
        EXPECT_TRUE(remove->isVisible() && remove->isEnabled()) << name;
    }
}

// The red and green lines sit at the end of a sheet taller than its window: an import's outcome,
// or a folder refused by the picker, would otherwise change nothing in sight.
TEST_F(SettingsViews, ANewMessageLineIsScrolledIntoView) {
    // Each round shows the error line first and then the import line, both starting from a place
    // where the line would be out of sight.
    someData();
    begin();
    // A short sheet, and the main window's own size.
    for (const QSize size : {QSize(820, 420), QSize(760, 640)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        QuickHarness harness;
        ASSERT_TRUE(openSettings(harness, size));
        SettingsController* controller = controllerOf(harness);
        ASSERT_TRUE(controller);
        QQuickItem* scroll = harness.require("settingsScroll");
        ASSERT_TRUE(scroll);
        // The line is mapped into the visible part's own coordinates, where 0 is its top edge, so
        // scrolling changes the result while the line's place in the content stays the same.
        const auto inView = [&](const char* name) {
            QQuickItem* line = harness.item(name);
            if (!line || !line->isVisible())
                return false;
            const QRectF shown = line->mapRectToItem(scroll, QRectF(0, 0, line->width(), line->height()));
            // Laid out (a width) and inside the visible part of the list.
            return shown.width() > 0 && shown.top() >= 0 && shown.bottom() <= scroll->height();
        };
        // Without this the test would prove nothing: in a sheet that fits its window, the lines
        // are in view without any scrolling.
        ASSERT_FALSE(inView("settingsAboutSection")) << "the sheet must be too short to show everything";

        controller->messages()->setErrorMessage("Access to the selected folder was denied");
        EXPECT_TRUE(harness.waitFor([&] { return inView("settingsErrorLine"); }));
        // The error goes first, so that the import line later appears alone and is the only thing
        // that can cause a scroll.
        controller->messages()->setErrorMessage(std::nullopt);
        // Back at the top, by the wheel.
        QQuickItem* content = scroll->property("contentItem").value<QQuickItem*>();
        UserPointer pointer(harness.window());
        const QPointF over = scroll->mapToScene({scroll->width() / 2, scroll->height() / 2});
        // Goes on until the content is at 0 and has also stopped. The wheel turns only while it is
        // away from the top; once there, the loop just lets the movement run out.
        for (int notch = 0; notch < 100 && (content->property("contentY").toDouble() != 0 ||
                                            content->property("moving").toBool());
             ++notch) {
            if (content->property("contentY").toDouble() != 0)
                pointer.wheel(over, -1);
            harness.processEvents(16);
        }
        // The second message has to start from the very top. Were the sheet still at its end, the
        // line would be in view without having been scrolled to.
        ASSERT_EQ(content->property("contentY").toDouble(), 0);
        controller->messages()->setImportMessage("Imported 3 records, 1 new tags");
        EXPECT_TRUE(harness.waitFor([&] { return inView("settingsImportLine"); }));
    }
}

// Every row that acts is a stop of Tab, and a short sheet scrolls to the one the keys reach.
TEST_F(SettingsViews, TabReachesEveryRowAndTheSheetScrollsToIt) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, QSize(820, 420)));
    QQuickItem* scroll = harness.require("settingsScroll");
    const auto inView = [&](QQuickItem* item) {
        const QRectF shown = item->mapRectToItem(scroll, QRectF(0, 0, item->width(), item->height()));
        return shown.top() >= 0 && shown.bottom() <= scroll->height();
    };
    // Names are struck off as the keys reach them, so the order of the stops does not matter here.
    // The list of everything reached serves only the failure message.
    QStringList wanted{"addTagButton", "importHeyButton",  "importTogglButton",
                       "exportButton", "dataFolderButton", "copyPathButton"};
    QStringList reached;
    for (int presses = 0; presses < 40 && !wanted.isEmpty(); ++presses) {
        harness.pressKey(Qt::Key_Tab);
        QQuickItem* focused = harness.window()->activeFocusItem();
        ASSERT_TRUE(focused);
        reached.append(focused->objectName());
        if (!wanted.contains(focused->objectName()))
            continue;
        wanted.removeOne(focused->objectName());
        // The ring and the scroll are checked at each stop, before the next Tab moves on. The
        // place is waited for, since the sheet may take some frames to get there.
        EXPECT_TRUE(harness.waitFor([&] { return inView(focused); })) << focused->objectName().toStdString();
        EXPECT_TRUE(harness.require(focused->objectName() + "FocusRing")->isVisible());
    }
    EXPECT_TRUE(wanted.isEmpty()) << "not reached: " << wanted.join(u' ').toStdString()
                                  << "; reached: " << reached.join(u' ').toStdString();

    // Return presses the row the keys are on.
    for (int presses = 0; presses < 40; ++presses) {
        // Looks before it presses, in case the keys are already there. Tab goes round at the end
        // of the sheet, so the button is found from any starting point.
        if (harness.window()->activeFocusItem()->objectName() == QStringLiteral("addTagButton"))
            break;
        harness.pressKey(Qt::Key_Tab);
    }
    harness.pressKey(Qt::Key_Return);
    EXPECT_TRUE(harness.waitFor([&] {
        QObject* sheet = harness.find("addTagSheet");
        return sheet && sheet->property("opened").toBool();
    }));
}

// The damage comes after begin(), because damageTags() empties the state's cache and loads again.
// The sheet is then opened on a state that already knows its tags are unavailable.
TEST_F(SettingsViews, UnreadableTagsDisableAddingAndSayWhy) {
    someData();
    begin();
    damageTags();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    EXPECT_TRUE(harness.require("tagsUnavailableNote"));
    EXPECT_FALSE(harness.require("addTagButton")->isEnabled());
}

// Months count from 0 in a JavaScript date, so the range is 1 to 31 March 2025, the month of
// someData(). `extra` sets further properties of the sheet. Both places are filled in one arg()
// call, so a percent sign in `extra` is not taken for the second place.
QQuickWindow* openExport(QuickHarness& harness, const QString& extra = {}) {
    return harness.load(
        QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Quorva\nThemedWindow { width: 760; "
                       "height: 640; color: Theme.groupedBackground; ExportSheet { "
                       "startDate: new Date(2025, 2, 1); endDate: new Date(2025, 2, 31); %1 "
                       "id: sheet } Timer { running: true; interval: 1; onTriggered: sheet.open() } %2 }")
            .arg(extra, QLatin1StringView(openSheetButton)));
}

// The report sheet from the keyboard: Tab reaches the formats and the actions, Return on a format
// picks it and leaves the sheet open, and Return with no row tabbed to saves, its default answer,
// rather than cancelling.
TEST_F(SettingsViews, TheExportSheetIsWorkedFromTheKeyboard) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness));
    ASSERT_TRUE(waitVisible(harness, "format-pdf"));
    settle();
    QObject* sheet = harness.find("exportSheet");
    auto* controller = QQmlProperty::read(sheet, "controller").value<ExportSheetController*>();
    ASSERT_TRUE(controller);
    // Return is tried only after the load has ended, when the sheet has its records and there is
    // something to save.
    ASSERT_TRUE(harness.waitFor([&] { return !controller->isLoading(); }));

    auto* picker = qobject_cast<FilePicker*>(harness.find("exportSaveDialog"));
    ASSERT_TRUE(picker);
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return picker->dialog() && picker->dialog()->isVisible(); }));
    // Turned down, so nothing is written and the sheet can be worked on; what is checked is that
    // Return asked to save.
    picker->dialog()->reject();
    ASSERT_TRUE(harness.waitFor([&] { return !picker->dialog()->isVisible(); }));
    EXPECT_TRUE(sheet->property("opened").toBool()) << "Return alone does not cancel";
    // The file dialog was the active window until now. Keys and focus are sure to belong to the
    // report window again only once it is active.
    harness.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness.window()));

    // Tab only moves through the formats and does not pick one, so PDF stays chosen during this
    // round. That is why "copyAsTextButton" is not among the stops asked for.
    QStringList wanted{"format-pdf",    "format-svg",     "format-png",       "format-csv",
                       "previewButton", "saveFileButton", "shareExportButton"};
    QStringList reached;
    for (int presses = 0; presses < 20 && !wanted.isEmpty(); ++presses) {
        harness.pressKey(Qt::Key_Tab);
        QQuickItem* focused = harness.window()->activeFocusItem();
        ASSERT_TRUE(focused);
        reached.append(focused->objectName());
        wanted.removeOne(focused->objectName());
    }
    EXPECT_TRUE(wanted.isEmpty()) << "not reached: " << wanted.join(u' ').toStdString()
                                  << "; reached: " << reached.join(u' ').toStdString();

    for (int presses = 0; presses < 20; ++presses) {
        if (harness.window()->activeFocusItem()->objectName() == QStringLiteral("format-csv"))
            break;
        harness.pressKey(Qt::Key_Tab);
    }
    // The same key that saved before now picks, because a row has the focus. The sheet has to be
    // still open afterwards.
    harness.pressKey(Qt::Key_Return);
    EXPECT_TRUE(harness.waitFor([&] { return controller->selectedFormatName() == "CSV Data"; }))
        << controller->selectedFormatName().toStdString();
    EXPECT_TRUE(sheet->property("opened").toBool());
}

// The report's picture preview closes as a viewer window does, on Escape and on Ctrl+W, and leaves
// the report sheet open under it.
TEST_F(SettingsViews, TheReportPreviewClosesOnEscapeAndCtrlW) {
    // The preview is opened once for each key, from the same report sheet, so the second round
    // also shows that it can be opened again after being closed.
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness));
    ASSERT_TRUE(waitVisible(harness, "format-png"));
    settle();
    QObject* sheet = harness.find("exportSheet");
    harness.click("format-png");
    for (const auto& [name, key, modifiers] : {std::tuple{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                               std::tuple{"Ctrl+W", Qt::Key_W, Qt::ControlModifier}}) {
        SCOPED_TRACE(name);
        harness.click("previewButton");
        QObject* preview = nullptr;
        // The predicate stores what it finds, so the lines below use the very object that was seen
        // open.
        ASSERT_TRUE(harness.waitFor([&] {
            preview = harness.find("exportImagePreview");
            return preview && preview->property("opened").toBool();
        }));
        harness.pressKey(key, modifiers);
        // Waits for `visible` and not for `opened`, as a popup stays visible until its closing has
        // run. Only then is it certain that the key did not close the sheet below too.
        EXPECT_TRUE(harness.waitFor([&] { return !preview->property("visible").toBool(); }));
        EXPECT_TRUE(sheet->property("opened").toBool());
    }
}

TEST_F(SettingsViews, ExportSheetOffersTheFormatsAndActions) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness));
    waitVisible(harness, "format-pdf");
    settle();
    harness.processEvents(50);

    for (const char* name : {"format-pdf", "format-svg", "format-png", "format-csv", "previewButton",
                             "saveFileButton", "shareExportButton"})
        EXPECT_TRUE(harness.require(name)) << name;
    // The button exists and is hidden while PDF is chosen, so it is asked for with item(); after
    // the switch to CSV it has to show.
    EXPECT_FALSE(harness.item("copyAsTextButton")->isVisible()) << "PDF cannot be copied as text";
    EXPECT_TRUE(harness.require("previewButton")->isEnabled());

    harness.click("format-csv");
    EXPECT_TRUE(harness.require("copyAsTextButton")->isVisible());
    auto* controller =
        QQmlProperty::read(harness.find("exportSheet"), "controller").value<ExportSheetController*>();
    ASSERT_TRUE(controller);
    // All three of someData(), the one without a tag included: with no tags selected, the report
    // leaves nothing out.
    EXPECT_EQ(controller->recordCount(), 3);
    // The name is made of the first and last day of the range and the extension of the format
    // chosen last.
    EXPECT_EQ(controller->fileName(), "Quorva_2025-03-01_2025-03-31.csv");
    // The dialog that saves the file says so on its button.
    QObject* saveDialog = harness.find("exportSaveDialog");
    ASSERT_TRUE(saveDialog);
    EXPECT_EQ(QQmlProperty::read(saveDialog, "acceptLabel").toString(), "Save");
}

// The save dialog lists the chosen format's type, and a name typed without an extension is saved
// with the format's own.
TEST_F(SettingsViews, ExportSaveDialogFollowsTheChosenFormat) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness));
    waitVisible(harness, "format-pdf");
    settle();
    harness.processEvents(50);
    auto* picker = qobject_cast<FilePicker*>(harness.find("exportSaveDialog"));
    ASSERT_TRUE(picker);
    const QString saved = root.filePath("saved");
    ASSERT_TRUE(QDir().mkpath(saved));

    const struct {
        const char* button;
        const char* extension;
        // The bytes that the saved file has to start with. They show that the content was written
        // in the chosen format and not merely named after it.
        QByteArray start;
    } formats[] = {
        {"format-pdf", "pdf", "%PDF"},
        {"format-svg", "svg", "<svg"},
        {"format-png", "png", "\x89PNG"},
        {"format-csv", "csv", "Date,"},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.button);
        harness.click(format.button);
        harness.click("saveFileButton");
        ASSERT_TRUE(harness.waitFor([&] { return picker->dialog() && picker->dialog()->isVisible(); }));
        QFileDialog* dialog = picker->dialog();
        const QString pattern = QStringLiteral("(*.%1)").arg(QLatin1String(format.extension));
        // Exactly one filter, so the dialog cannot save under the type of another format, or of
        // the one chosen in the round before.
        ASSERT_EQ(dialog->nameFilters().size(), 1) << dialog->nameFilters().join(';').toStdString();
        EXPECT_TRUE(dialog->nameFilters().first().endsWith(pattern))
            << dialog->nameFilters().first().toStdString();
        // The name goes in without an extension: "report-pdf" has to become "report-pdf.pdf". Each
        // format has its own name, so no round finds a file left by the last.
        ASSERT_TRUE(test::pasteAndAccept(dialog, saved + "/report-" + QLatin1String(format.extension)));
        ASSERT_TRUE(harness.waitFor([&] { return !picker->isVisible(); }));
        const QString path =
            saved + "/report-" + QLatin1String(format.extension) + '.' + QLatin1String(format.extension);
        // A size above 0 is waited for, because the file may appear after the dialog has closed
        // and may at first be empty.
        ASSERT_TRUE(harness.waitFor([&] { return QFileInfo(path).size() > 0; })) << path.toStdString();
        EXPECT_TRUE(readFile(path).startsWith(format.start)) << path.toStdString();
    }
}

// Return in the report sheet saves the file, its default answer, which "Save File" shows with the
// default look; no other action wears it.
TEST_F(SettingsViews, ReturnSavesFromTheReportSheetWhoseSaveRowLooksTheDefault) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness));
    waitVisible(harness, "saveFileButton");
    settle();
    harness.processEvents(50);
    EXPECT_TRUE(waitVisible(harness, "saveFileButtonDefaultRing"));
    for (const char* other :
         {"previewButtonDefaultRing", "shareExportButtonDefaultRing", "format-pdfDefaultRing"}) {
        // A button that never wears the default look may have no ring at all, so a missing one
        // passes like a hidden one.
        QQuickItem* ring = harness.item(other);
        EXPECT_TRUE(!ring || !ring->isVisible()) << other;
    }
    auto* picker = qobject_cast<FilePicker*>(harness.find("exportSaveDialog"));
    ASSERT_TRUE(picker);
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return picker->dialog() && picker->dialog()->isVisible(); }))
        << "Return did not save";
    picker->dialog()->reject();
    EXPECT_TRUE(harness.waitFor([&] { return !picker->dialog()->isVisible(); }));
    QObject* sheet = harness.find("exportSheet");
    EXPECT_TRUE(sheet && sheet->property("opened").toBool()) << "Return closed the sheet";
}

TEST_F(SettingsViews, ExportSheetWithNothingToExportDisablesTheActions) {
    someData();
    begin();
    QuickHarness harness;
    // A random id that no tag has. The filter then leaves no record, although the range holds
    // three, so it is the empty result that disables the actions and not an empty store.
    ASSERT_TRUE(openExport(
        harness,
        QStringLiteral("selectedTagIds: [\"%1\"];").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
    waitVisible(harness, "previewButton");
    settle();
    harness.processEvents(50);
    for (const char* name : {"previewButton", "saveFileButton", "shareExportButton"})
        EXPECT_FALSE(harness.require(name)->isEnabled()) << name;
    // The formats stay open to choice: only what needs records is switched off.
    EXPECT_TRUE(harness.require("format-svg")->isEnabled());
}

// A click on Delete only asks, saying how many records would lose the tag; Return or Cancel keeps
// it, for the deletion cannot be undone: only a click on the alert's Delete, or Tab to it and
// Return, deletes.
TEST_F(SettingsViews, DeletingATagAsksFirstAndSaysHowManyRecordsUseIt) {
    // Three ways out of the same alert are tried in turn, Return, Cancel and a confirmed Delete,
    // and after the first two the tag has to be still there.
    someData();
    const Tag client = *findByName(sideService().getAllTags(), "Client work");
    // These two lie in other months than the one in March, and one of them in another year. The
    // count of 3 comes out only if it goes through the whole store and not just the months near
    // today.
    storedRecord(utc(2025, 1, 6, 9), utc(2025, 1, 6, 10), client.id(), "January");
    storedRecord(utc(2024, 11, 4, 9), utc(2024, 11, 4, 10), client.id(), "November");
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));

    QQuickItem* remove = childNamed(harness.require("tagRow-Client work"), "tagDeleteButton");
    ASSERT_TRUE(remove);
    const auto alertShown = [&] {
        QQuickItem* confirm = harness.item("deleteTagAlertConfirm");
        return confirm && confirm->isVisible();
    };
    harness.click(remove);
    // Waited for with settleUntil(), so that work on the executors can run as well as the window's
    // events before the question shows.
    ASSERT_TRUE(settleUntil(alertShown));
    EXPECT_EQ(
        textOf(harness, "deleteTagAlertMessage"),
        "3 records use this tag. They keep their times and comments, without a tag. This cannot be undone.");
    EXPECT_EQ(QQmlProperty::read(harness.find("deleteTagAlert"), "title").toString(),
              "Delete \u201CClient work\u201D?");
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(harness.waitFor([&] { return !alertShown(); }));
    // Some time and a settle before looking: a deletion wrongly started would only be queued at
    // first, and the tag would still seem to be kept.
    harness.processEvents(100);
    settle();
    EXPECT_TRUE(findByName(state->tags(), "Client work")) << "Return keeps the tag";
    harness.click(remove);
    ASSERT_TRUE(settleUntil(alertShown));
    harness.click("deleteTagAlertCancel");
    harness.processEvents(100);
    settle();
    EXPECT_TRUE(findByName(state->tags(), "Client work")) << "Cancel keeps the tag";
    EXPECT_TRUE(findByName(sideService().getAllTags(), "Client work"));

    // A tag without records says so; Delete, reached by Tab, removes it.
    ASSERT_TRUE(harness.waitFor([&] { return !alertShown(); }));
    harness.click(childNamed(harness.require("tagRow-Design"), "tagDeleteButton"));
    // The alert is the same one as before and could still carry the text about "Client work". So
    // the new message is waited for, not only the alert itself.
    ASSERT_TRUE(settleUntil([&] {
        return alertShown() && textOf(harness, "deleteTagAlertMessage") == "No record uses this tag.";
    }));
    QQuickItem* confirm = harness.require("deleteTagAlertConfirm");
    // The keys start on the answer that keeps the tag, so Delete has to be reached on purpose. A
    // few presses are enough for an alert's buttons.
    for (int presses = 0; presses < 4 && !confirm->hasActiveFocus(); ++presses)
        harness.pressKey(Qt::Key_Tab);
    ASSERT_TRUE(confirm->hasActiveFocus());
    harness.pressKey(Qt::Key_Return);
    EXPECT_TRUE(settleUntil([&] { return !findByName(state->tags(), "Design"); }));
    EXPECT_TRUE(findByName(state->tags(), "Client work"));
    // The wording for a single record is taken straight from the function, without opening another
    // alert. For 1 it says "It keeps" and "comment" where the larger count says "They keep" and
    // "comments".
    EXPECT_EQ(
        SettingsTagList::deletionQuestion(1),
        "1 record uses this tag. It keeps its times and comment, without a tag. This cannot be undone.");
}

// The sheet keeps its place after every tag action, archiving, unarchiving and deleting with the
// rows' buttons, renaming and merging as the history's tag menu does: the pointer stays over what
// it was over, and a second click never lands on another tag's button.
TEST_F(SettingsViews, TheSheetKeepsItsPlaceAfterEveryTagAction) {
    // The names are kept in the order of the list, 24 active tags and then 8 archived ones, so
    // that the search for a button below goes from top to bottom.
    QStringList names;
    for (int i = 1; i <= 24; ++i)
        names.append(storedTag(QStringLiteral("Tag %1").arg(i, 2, 10, QLatin1Char('0'))).name());
    for (int i = 1; i <= 8; ++i)
        names.append(storedTag(QStringLiteral("Old %1").arg(i), true).name());
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, QSize(820, 520)));
    UserPointer pointer(harness.window());
    QQuickItem* scroll = harness.require("settingsScroll");
    // The item that does the scrolling inside the sheet. Its contentY is the place that has to
    // stay the same through all five actions.
    QObject* flick = QQmlProperty::read(scroll, "contentItem").value<QObject*>();
    ASSERT_TRUE(flick);
    const auto inSight = [&](const QString& name) {
        QQuickItem* row = harness.item(QStringLiteral("tagRow-") + name);
        if (!row || !row->isVisible())
            return false;
        const QRectF shown = row->mapRectToItem(scroll, QRectF(0, 0, row->width(), row->height()));
        return shown.top() >= 0 && shown.bottom() <= scroll->height();
    };
    // Scrolled with the wheel, coming to rest each time, until archived tags show below active ones.
    const QPointF over = scroll->mapToScene({scroll->width() / 2, scroll->height() / 2});
    const auto anyInSight = [&](const QString& prefix) {
        return std::any_of(names.begin(), names.end(),
                           [&](const QString& name) { return name.startsWith(prefix) && inSight(name); });
    };
    for (int notch = 0; notch < 40; ++notch) {
        const bool active = anyInSight(QStringLiteral("Tag")), archived = anyInSight(QStringLiteral("Old"));
        if (active && archived)
            break;
        // Archived rows in sight without active ones mean that the sheet went too far, so it turns
        // back up; otherwise it goes on down.
        pointer.wheel(over, archived ? -1 : 1);
        ASSERT_TRUE(harness.waitFor([&] { return !flick->property("moving").toBool(); }));
    }
    ASSERT_TRUE(anyInSight(QStringLiteral("Tag")) && anyInSight(QStringLiteral("Old")));
    const double place = flick->property("contentY").toDouble();
    // Well away from the top, so that a sheet jumping back to its start cannot pass for one that
    // stayed.
    ASSERT_GT(place, 300);

    // The button of the first tag in sight that offers it.
    const auto buttonInSight = [&](const char* button, const QString& text) -> QQuickItem* {
        // Only rows wholly in sight count, since a click elsewhere would need a scroll, which is
        // the very thing being watched. The text matters because archiving and unarchiving share
        // one button name.
        for (const QString& name : names) {
            if (!inSight(name))
                continue;
            QQuickItem* found =
                childNamed(harness.item(QStringLiteral("tagRow-") + name), QString::fromLatin1(button));
            if (found && found->isVisible() && found->property("text").toString() == text)
                return found;
        }
        return nullptr;
    };
    // A missing tag is recorded as a failure and the first tag is used in its place, so that the
    // test goes on to its later checks. That fallback is read in any case, so the list must not be
    // empty.
    const auto tagNamed = [&](const QString& name) {
        const std::optional<Tag> tag = findByName(state->tags(), name);
        EXPECT_TRUE(tag) << name.toStdString();
        return tag.value_or(state->tags().first());
    };
    // The actions run one after another on the same list, so each starts from what the last one
    // left. The merge is a rename too: "Tag 22" takes the name of "Tag 21", which exists already.
    // Neither of the two tags renamed is picked through what happens to be in sight.
    const struct {
        const char* name;
        std::function<void()> act;
    } actions[] = {
        {"archive", [&] { pointer.click(buttonInSight("tagArchiveButton", QStringLiteral("Archive"))); }},
        {"unarchive", [&] { pointer.click(buttonInSight("tagArchiveButton", QStringLiteral("Unarchive"))); }},
        {"delete",
         [&] {
             pointer.click(buttonInSight("tagDeleteButton", QStringLiteral("Delete")));
             ASSERT_TRUE(settleUntil([&] {
                 QQuickItem* confirm = harness.item("deleteTagAlertConfirm");
                 return confirm && confirm->isVisible();
             }));
             pointer.click(harness.require("deleteTagAlertConfirm"));
         }},
        {"rename",
         [&] { run(state->renameTag(tagNamed(QStringLiteral("Tag 23")), QStringLiteral("Renamed"))); }},
        {"merge",
         [&] { run(state->renameTag(tagNamed(QStringLiteral("Tag 22")), QStringLiteral("Tag 21"))); }},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        // A copy of the list to compare with. Any difference tells that the action took effect;
        // without that wait, a click that missed would pass as a sheet that did not move.
        const QList<Tag> before = state->tags();
        action.act();
        ASSERT_TRUE(settleUntil([&] { return state->tags() != before; })) << "the action did nothing";
        harness.processEvents(100);
        harness.waitForFrame();
        // Compared exactly, since an action is to cause no scroll at all, not just a small one.
        EXPECT_EQ(flick->property("contentY").toDouble(), place) << "the sheet moved";
        // The rows shown are those of that place, not the list's first ones.
        QQuickItem* list = harness.require("settingsTagList");
        // The tags' list scrolls inside the sheet's own scrolling, so its contentY has to follow
        // from where it lies: with originY at 0 and y at 400 it must be 400. Any other value would
        // show the wrong rows although the sheet itself stood still.
        EXPECT_EQ(list->property("contentY").toDouble(), list->property("originY").toDouble() + list->y())
            << "the tags' list scrolled on its own";
    }
}

// Every Tab stop of the sheet shows the keyboard's ring, past Copy Path too; after an alert opened
// from the keyboard closes, the keys are back on its button, ringed.
TEST_F(SettingsViews, EveryTabStopAndTheButtonBackFromAnAlertShowTheRing) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, QSize(820, 520)));
    const auto focused = [&] { return harness.window()->activeFocusItem(); };
    // In Qt Quick Controls `visualFocus` is true only for focus that came by the keyboard. The
    // ring is looked for inside the item under the item's own name, so the ring of another control
    // does not count.
    const auto ringed = [&](QQuickItem* item) {
        if (!item || !item->property("visualFocus").toBool())
            return false;
        // The style's own marks of focus are too faint to find: every stop has the ring of our rows.
        QQuickItem* ring = findInside(item, item->objectName() + QStringLiteral("FocusRing"));
        return ring && ring->isVisible();
    };
    QStringList stops;
    for (int presses = 0; presses < 40; ++presses) {
        harness.pressKey(Qt::Key_Tab);
        QQuickItem* item = focused();
        ASSERT_TRUE(item);
        // A round ends when the first stop's name comes up again. Other names, such as the rows'
        // buttons, repeat within one round and are simply added. contains() is asked first, so
        // first() is not called on an empty list.
        if (stops.contains(item->objectName()) && item->objectName() == stops.first())
            break;
        stops.append(item->objectName());
        EXPECT_TRUE(ringed(item)) << "no ring on " << item->objectName().toStdString() << " ("
                                  << item->metaObject()->className() << ")";
    }
    // Shows as well that the round went far enough and did not end early on a repeated name.
    EXPECT_TRUE(stops.contains(QStringLiteral("copyPathButton"))) << stops.join(u' ').toStdString();

    for (int presses = 0; presses < 40 && focused()->objectName() != QStringLiteral("tagDeleteButton");
         ++presses)
        harness.pressKey(Qt::Key_Tab);
    // A QPointer turns null if the row is made anew while the alert is open. The check after
    // closing then fails plainly, where a bare pointer would dangle.
    QPointer<QQuickItem> remove = focused();
    ASSERT_EQ(remove->objectName(), QStringLiteral("tagDeleteButton"));
    harness.pressKey(Qt::Key_Space);
    const auto alertShown = [&] {
        QQuickItem* cancel = harness.item("deleteTagAlertCancel");
        return cancel && cancel->isVisible();
    };
    ASSERT_TRUE(settleUntil(alertShown));
    harness.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(harness.waitFor([&] { return !alertShown(); }));
    ASSERT_TRUE(remove);
    EXPECT_EQ(focused(), remove.data()) << "the keys are not back on the button";
    EXPECT_TRUE(ringed(remove)) << "the button back from the alert shows no ring";
}

// After a tag's Delete alert closes, however it was opened and answered, the keys are on the Delete
// button of the tag's row (or of the row that took its place), ringed, and Tab goes on from there
// rather than starting again at the sheet's first control.
TEST_F(SettingsViews, AfterATagsDeleteAlertTheKeysAreOnItsRowAndTabGoesOnFromThere) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, QSize(820, 900)));
    const auto focused = [&] { return harness.window()->activeFocusItem(); };
    const auto alertShown = [&] {
        QQuickItem* cancel = harness.item("deleteTagAlertCancel");
        return cancel && cancel->isVisible();
    };
    const auto ringedDeleteOf = [&](const char* row) {
        QQuickItem* button =
            childNamed(harness.require(QStringLiteral("tagRow-") + QLatin1String(row)), "tagDeleteButton");
        QQuickItem* ring = button ? findInside(button, QStringLiteral("tagDeleteButtonFocusRing")) : nullptr;
        return button && focused() == button && ring && ring->isVisible();
    };
    // The rounds build on each other. The first changes nothing. The second deletes "Design",
    // whose place "Reading" takes. The third deletes "Reading", and the next row is then the
    // archived "Old project". Changing their order would change the rows expected.
    const struct {
        const char* name;
        const char* row;
        bool byKeyboard;
        bool confirmed;
        const char* after;
    } ways[] = {
        {"opened with the mouse, Escape", "Reading", false, false, "Reading"},
        {"opened from the keyboard, confirmed", "Design", true, true, "Reading"},
        {"opened with the mouse, confirmed from the keyboard", "Reading", false, true, "Old project"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QQuickItem* remove = childNamed(harness.require(QStringLiteral("tagRow-") + QLatin1String(way.row)),
                                        "tagDeleteButton");
        ASSERT_TRUE(remove);
        if (way.byKeyboard) {
            // The row's own button is compared and not its name, which each row shares, so the
            // keys have to reach this very tag.
            for (int presses = 0; presses < 40 && focused() != remove; ++presses)
                harness.pressKey(Qt::Key_Tab);
            ASSERT_EQ(focused(), remove);
            harness.pressKey(Qt::Key_Space);
        } else {
            harness.click(remove);
        }
        ASSERT_TRUE(settleUntil(alertShown));
        if (way.confirmed) {
            QQuickItem* confirm = harness.require("deleteTagAlertConfirm");
            for (int presses = 0; presses < 4 && !confirm->hasActiveFocus(); ++presses)
                harness.pressKey(Qt::Key_Tab);
            ASSERT_TRUE(confirm->hasActiveFocus());
            harness.pressKey(Qt::Key_Return);
            ASSERT_TRUE(
                settleUntil([&] { return !findByName(state->tags(), QString::fromLatin1(way.row)); }));
        } else {
            harness.pressKey(Qt::Key_Escape);
        }
        // settle() runs inside the wait, because the deletion and the reload behind it can still
        // be replacing rows while the focus is being put back.
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return !alertShown() && ringedDeleteOf(way.after);
        })) << "the keys are on "
            << (focused() ? focused()->objectName().toStdString() : "nothing");
        // Looked at a second time after a pause: a late change of the rows could take the focus
        // away again after it was first seen in place.
        harness.processEvents(100);
        settle();
        ASSERT_TRUE(ringedDeleteOf(way.after)) << "the keys moved on by themselves";
        // The neighbour is asked for before the key is pressed, while the focus is still on the
        // button. A focus that was lost would send Tab to the start of the sheet instead.
        QQuickItem* next = focused()->nextItemInFocusChain(true);
        harness.pressKey(Qt::Key_Tab);
        EXPECT_EQ(focused(), next) << "Tab went to "
                                   << (focused() ? focused()->objectName().toStdString() : "nothing");
    }
}

// "Add Tag" opens the new-tag sheet with its colour preview.
TEST_F(SettingsViews, AddTagOpensTheNewTagSheetWithItsColourPreview) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    harness.click("addTagButton");
    ASSERT_TRUE(waitVisible(harness, "newTagNameField"));
    QQuickItem* preview = harness.require("newTagColorPreview");
    ASSERT_TRUE(preview);
    // The expected colour comes from the same generator, with the present tags, as the choice can
    // depend on those already there.
    EXPECT_EQ(preview->property("color").value<QColor>(),
              QColor(TagColorGenerator::color("tag", state->tags())))
        << "an empty name previews the colour of a plain tag";
    // A tag needs a name, so the sheet cannot be confirmed while the field is empty.
    EXPECT_FALSE(harness.require("addTagSheetConfirm")->isEnabled());

    harness.click("newTagNameField");
    harness.typeText("Garden");
    // Compared before the tag is created. Afterwards "Garden" would be among the tags given to the
    // generator, and the expected colour could be another.
    EXPECT_EQ(preview->property("color").value<QColor>(),
              QColor(TagColorGenerator::color("Garden", state->tags())));
    harness.click("addTagSheetConfirm");
    EXPECT_TRUE(settleUntil([&] { return findByName(state->tags(), "Garden").has_value(); }));
    EXPECT_TRUE(settleUntil(
        [&] { return !harness.item("newTagNameField") || !harness.item("newTagNameField")->isVisible(); }));
    EXPECT_TRUE(settleUntil([&] { return harness.item("tagRow-Garden") != nullptr; }));
}

// "Change…" offers a folder dialog that starts beside the data folder, can make a new folder and
// choose an empty one, and refuses the data folder's own records.
TEST_F(SettingsViews, TheDataFolderPickerStartsBesideItAndRefusesItsRecords) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    auto* picker = qobject_cast<FolderPicker*>(harness.find("dataFolderDialog"));
    ASSERT_TRUE(picker);
    // Gives null when no dialog comes up in time, so each use asserts on the result. It is called
    // three times, once for each folder tried.
    const auto openPicker = [&]() -> QFileDialog* {
        harness.click("dataFolderButton");
        if (!harness.waitFor([&] { return picker->dialog() && picker->dialog()->isVisible(); }))
            return nullptr;
        return picker->dialog();
    };
    QFileDialog* dialog = openPicker();
    ASSERT_TRUE(dialog);
    // Both paths are made canonical, since a temporary folder can be reached through a symbolic
    // link and the same folder would then have two spellings.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
              QDir(QFileInfo(folder).absolutePath()).canonicalPath());
    ASSERT_TRUE(test::pasteAndAccept(dialog, folder + "/records"));
    ASSERT_TRUE(harness.waitFor([&] { return !picker->isOpen(); }));
    ASSERT_TRUE(waitVisible(harness, "settingsErrorLine"));
    EXPECT_TRUE(textOf(harness, "settingsErrorText").contains("is inside the data folder in use"))
        << textOf(harness, "settingsErrorText").toStdString();
    EXPECT_EQ(state->storageLocationManager().storageURL(), folder);
    // The folder was refused before anything was written into it: no version file was left among
    // the records.
    EXPECT_FALSE(QFileInfo::exists(folder + "/records/.quorva-version"));

    // The records of another data folder beside it are refused too.
    const QString other = root.filePath("other");
    ASSERT_TRUE(QDir().mkpath(other + "/records/2024"));
    QFile month(other + "/records/2024/05.automerge");
    // An empty file is enough: the folder is known by the year and month layout of its names, as
    // the file has no content that could be read.
    ASSERT_TRUE(month.open(QIODevice::WriteOnly));
    month.close();
    dialog = openPicker();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::pasteAndAccept(dialog, other + "/records"));
    ASSERT_TRUE(harness.waitFor([&] { return !picker->isOpen(); }));
    // The line from the first refusal may still be showing, so its being visible would prove
    // nothing. The new wording is waited for instead.
    ASSERT_TRUE(harness.waitFor([&] {
        return textOf(harness, "settingsErrorText").contains("holds the records of a data folder");
    })) << textOf(harness, "settingsErrorText").toStdString();
    EXPECT_EQ(state->storageLocationManager().storageURL(), folder);

    // A new, empty folder made in the dialog is taken.
    dialog = openPicker();
    ASSERT_TRUE(dialog);
    // "newFolderButton" and "fileNameEdit" are the names that Qt's own file dialog gives its
    // parts, so this works with that dialog and not with the desktop's.
    auto* makeFolder = dialog->findChild<QToolButton*>("newFolderButton");
    ASSERT_TRUE(makeFolder);
    ASSERT_TRUE(makeFolder->isVisible());
    QTest::mouseClick(makeFolder, Qt::LeftButton);
    // The new folder's name, open for editing in the list.
    QLineEdit* naming = nullptr;
    // The editor is found by its focus, as the list makes it only for the renaming. The dialog's
    // name field is a line edit too and is ruled out by its name.
    ASSERT_TRUE(harness.waitFor([&] {
        naming = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return naming && naming->objectName() != QStringLiteral("fileNameEdit");
    }));
    QTest::keyClicks(naming, "Fresh");
    QTest::keyClick(naming, Qt::Key_Return);
    // The dialog starts beside the data folder and was not moved, so the new folder appears in the
    // data folder's parent.
    const QString fresh = QDir(QFileInfo(folder).absolutePath()).filePath("Fresh");
    ASSERT_TRUE(harness.waitFor([&] { return QFileInfo(fresh).isDir(); }));
    EXPECT_TRUE(QDir(fresh).isEmpty());
    // Back into the name field, where the list kept the focus.
    QTest::mouseClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::LeftButton);
    ASSERT_TRUE(test::pasteAndAccept(dialog, fresh));
    EXPECT_TRUE(harness.waitFor([&] { return state->storageLocationManager().storageURL() == fresh; }))
        << state->storageLocationManager().storageURL().toStdString();
    // The two refusals left a red line behind, and a folder that is accepted has to clear it.
    EXPECT_TRUE(harness.waitFor([&] {
        return !harness.item("settingsErrorLine") || !harness.item("settingsErrorLine")->isVisible();
    }));
}

// The report sheet and the CSV form write their days in the locale's one long-date style, and the
// CSV form's month grid starts its weeks where the history's calendars do: en_US on Sunday, de_DE
// on Monday, and C, read as POSIX US English as its dates are, on Sunday.
TEST_F(SettingsViews, ExportSheetAndCsvFormShareTheLongDateStyleAndTheWeekStart) {
    // The dates are written out and not taken from the app's own formatter, so that a wrong style
    // cannot agree with itself.
    struct Case {
        const char* locale;
        const char* firstOfMarch;
        Qt::DayOfWeek firstWeekday;
    };
    const Case cases[] = {
        {"en_US", "Saturday, March 1, 2025", Qt::Sunday},
        {"de_DE", "Samstag, 1. M\u00E4rz 2025", Qt::Monday},
        {"C", "Saturday, March 1, 2025", Qt::Sunday},
    };
    // The CSV form opens on the month before today: from the 1st of March.
    clock->set(local(2025, 4, 1, 10));
    begin();
    // The default locale belongs to the whole process, so it is put back however the test ends; a
    // later test would otherwise write its dates in the last one set here.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    for (const Case& c : cases) {
        // Set before the windows are made, and each locale gets new ones, so no text from the last
        // round is carried over.
        QLocale::setDefault(QLocale(QString::fromUtf8(c.locale)));
        const QString firstOfMarch = QString::fromUtf8(c.firstOfMarch);
        {
            // A block of its own, so that this window is gone before the next harness is made.
            QuickHarness harness;
            ASSERT_TRUE(openExport(harness));
            ASSERT_TRUE(waitVisible(harness, "exportSummary"));
            EXPECT_TRUE(settleUntil([&] {
                return textOf(harness, "exportSummary").startsWith(firstOfMarch);
            })) << c.locale
                << ": " << textOf(harness, "exportSummary").toStdString();
        }
        QuickHarness harness;
        ASSERT_TRUE(openSettings(harness));
        harness.click("exportButton");
        ASSERT_TRUE(waitVisible(harness, "exportFromDateButton"));
        EXPECT_EQ(textOf(harness, "exportFromDateButton"), firstOfMarch) << c.locale;
        harness.click("exportFromDateButton");
        ASSERT_TRUE(waitVisible(harness, "exportFromDateDay-2025-3-7"));
        // The grid's columns, left to right, from the first seven days' places.
        QList<qreal> columns;
        // The 1st to the 7th fall on seven different weekdays, so between them they stand in each
        // column of the grid once. Sorted, their x values number the columns from 0.
        for (int day = 1; day <= 7; ++day)
            columns.append(harness.require(QStringLiteral("exportFromDateDay-2025-3-%1").arg(day))->x());
        const qreal firstX = columns.first();
        std::sort(columns.begin(), columns.end());
        // 1 March 2025 is a Saturday, which is 6 in Qt. With Sunday (7) first, (6 - 7 + 7) % 7
        // gives 6, the last column; with Monday (1) first, (6 - 1 + 7) % 7 gives 5, the last but
        // one. Adding 7 keeps the number from going below 0.
        EXPECT_EQ(columns.indexOf(firstX), (QDate(2025, 3, 1).dayOfWeek() - c.firstWeekday + 7) % 7)
            << c.locale;
    }
}

// Return in the CSV form generates, its default answer; "Show in Folder" and "Open with Default
// Application" on a desktop that has nothing to show or open the file with say so.
TEST_F(SettingsViews, TheCsvFormAnswersReturnAndTellsWhatTheDesktopCannotDo) {
    // Sends the generated file under the test's own root, away from the machine's temporary
    // folder.
    const ScopedVariable temporary("TMPDIR", QFile::encodeName(root.filePath("tmp")));
    ASSERT_TRUE(QDir().mkpath(root.filePath("tmp")));
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    harness.click("exportButton");
    ASSERT_TRUE(waitVisible(harness, "generateCsvButton"));
    const auto opened = [&](const char* name) {
        QObject* popup = harness.find(QString::fromLatin1(name));
        return popup && popup->property("opened").toBool();
    };
    // The answer Return gives wears the default look.
    EXPECT_TRUE(waitVisible(harness, "generateCsvButtonDefaultRing"));
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return opened("exportShareSheet"); })) << "Return generated nothing";
    // Read from the share sheet, since the name is known only after the file has been made. The
    // messages expected below are built from it.
    const QString name = QQmlProperty::read(harness.find("exportShareSheet"), "fileName").toString();

    const struct {
        const char* button;
        QString told;
    } actions[] = {{"shareShowButton", QStringLiteral("No file manager is set up to show %1.").arg(name)},
                   {"shareOpenButton", QStringLiteral("No application is set up to open %1.").arg(name)}};
    for (const auto& action : actions) {
        SCOPED_TRACE(action.button);
        harness.click(action.button);
        ASSERT_TRUE(harness.waitFor([&] { return opened("exportFormErrorAlert"); }));
        EXPECT_EQ(textOf(harness, "exportFormErrorAlertMessage"), action.told);
        // The failed attempt can leave warnings in the harness. They belong to this case, so they
        // are dropped before the next step.
        harness.clearWarnings();
        harness.pressKey(Qt::Key_Return);
        ASSERT_TRUE(harness.waitFor([&] { return !opened("exportFormErrorAlert"); }));
        // The alert lies over the share sheet, so one Return must answer the alert alone.
        EXPECT_TRUE(opened("exportShareSheet")) << "the answer closed more than the alert";
    }
}

// A switch that is on shows the accent, as every other accent of the window, not the platform's
// blue.
TEST_F(SettingsViews, SwitchesTakeTheAccent) {
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    // The accent is read through a small object in the window's own engine, so the test holds no
    // colour of its own and goes along with a change of the theme.
    QQmlComponent themeReader(&harness.engine());
    themeReader.setData("import QtQuick\nimport Quorva\nQtObject { property color accent: Theme.accent }",
                        {});
    std::unique_ptr<QObject> theme(themeReader.create());
    ASSERT_TRUE(theme);
    for (const char* name : {"showTrayIconToggle", "checkForUpdatesToggle"}) {
        QQuickItem* toggle = harness.require(QString::fromLatin1(name));
        ASSERT_TRUE(toggle);
        // The palette's highlight is compared rather than a pixel, so the switches need not be on
        // for the check.
        const QObject* palette = QQmlProperty::read(toggle, "palette").value<QObject*>();
        ASSERT_TRUE(palette);
        EXPECT_EQ(palette->property("highlight").value<QColor>(), theme->property("accent").value<QColor>())
            << name;
    }
}

// In New York, evenings are the next day in UTC and midnight there is 05:00 UTC.
TEST_F(SettingsViews, TheCsvFormShowsAndExportsTheDaysPickedWestOfUtc) {
    // Set before any record is written or any window made, and declared first, so it is put back
    // only after the harness has gone.
    const ScopedVariable zone("TZ", "America/New_York");
    const ScopedVariable temporary("TMPDIR", QFile::encodeName(root.filePath("tmp")));
    ASSERT_TRUE(QDir().mkpath(root.filePath("tmp")));
    const QTimeZone newYork("America/New_York");
    // Takes New York wall time and gives UTC. All days used here come before the clocks change on
    // 9 March 2025, so the difference is five hours: 3 March 20:00 becomes 4 March 01:00 UTC.
    const auto inNewYork = [&](int month, int day, int hour, int minute = 0) {
        return at(newYork, 2025, month, day, hour, minute).toUTC();
    };
    // Each record tries an edge of the range picked below, 3 to 4 March, which in UTC runs from 3
    // March 05:00 to 5 March 05:00. Sunday's starts on 3 March at 02:00 UTC, so it would slip in
    // if the days were cut in UTC. Wednesday's starts on 6 March at 04:00 UTC and lies past the
    // end.
    storedRecord(inNewYork(3, 2, 21), inNewYork(3, 2, 22), std::nullopt, "Sunday evening");
    storedRecord(inNewYork(3, 3, 20), inNewYork(3, 3, 21), std::nullopt, "Monday evening");
    storedRecord(inNewYork(3, 4, 8), inNewYork(3, 4, 9), std::nullopt, "Tuesday morning");
    storedRecord(inNewYork(3, 5, 23), inNewYork(3, 5, 23, 30), std::nullopt, "Wednesday night");
    clock->set(inNewYork(3, 7, 10)); // Friday morning
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    // Uses the app's own date style, so the test does not depend on the locale of the machine.
    const auto longDate = [](int month, int day) { return DateStyles().longDate(2025, month, day); };

    harness.click("exportButton");
    ASSERT_TRUE(waitVisible(harness, "exportFromDateButton"));
    // Before any choice the form covers the month up to today: from 7 February to 7 March.
    EXPECT_EQ(textOf(harness, "exportFromDateButton"), longDate(2, 7));
    EXPECT_EQ(textOf(harness, "exportToDateButton"), longDate(3, 7));

    // The calendar opens on the month of the day shown, here February, so one step forward is
    // needed before a day in March can be clicked.
    harness.click("exportFromDateButton");
    ASSERT_TRUE(waitVisible(harness, "exportFromDateNextMonth"));
    harness.click("exportFromDateNextMonth");
    ASSERT_TRUE(waitVisible(harness, "exportFromDateDay-2025-3-3"));
    harness.click("exportFromDateDay-2025-3-3");
    EXPECT_TRUE(harness.waitFor([&] { return textOf(harness, "exportFromDateButton") == longDate(3, 3); }))
        << textOf(harness, "exportFromDateButton").toStdString();
    harness.click("exportToDateButton");
    ASSERT_TRUE(waitVisible(harness, "exportToDateDay-2025-3-4"));
    harness.click("exportToDateDay-2025-3-4");
    EXPECT_TRUE(harness.waitFor([&] { return textOf(harness, "exportToDateButton") == longDate(3, 4); }))
        << textOf(harness, "exportToDateButton").toStdString();

    ASSERT_TRUE(waitVisible(harness, "generateCsvButton"));
    harness.click("generateCsvButton");
    const auto shareShown = [&] {
        QObject* share = harness.find("exportShareSheet");
        return share && share->property("opened").toBool();
    };
    // If the sheet does not come, the last notice of the state is printed, which tells why the
    // export failed.
    ASSERT_TRUE(settleUntil(shareShown))
        << (state->errorNotices().isEmpty() ? std::string("no notice")
                                            : state->errorNotices().last().message.toStdString());
    const QString path = QQmlProperty::read(harness.find("exportShareSheet"), "filePath").toString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString csv = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(csv.contains("Monday evening")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("Tuesday morning")) << csv.toStdString();
    EXPECT_FALSE(csv.contains("Sunday evening")) << csv.toStdString();
    EXPECT_FALSE(csv.contains("Wednesday night")) << csv.toStdString();

    // The file is the user's alone, in a folder of theirs, under an unpredictable name.
    const QString own = QDir(root.filePath("tmp")).filePath(QStringLiteral("quorva-%1").arg(::geteuid()));
    EXPECT_TRUE(path.startsWith(own + "/")) << path.toStdString();
    // The file lies one level deeper, in a folder made for it, and not straight in the user's own
    // folder.
    EXPECT_NE(QFileInfo(path).absolutePath(), own);
    // In Qt's permission numbers the last two hexadecimal digits are the group's and everyone
    // else's, so masking with 0x0077 has to leave nothing.
    EXPECT_EQ(QFileInfo(own).permissions().toInt() & 0x0077, 0) << "nobody else may enter the folder";
    // Qt reports a file's owner and the current user separately. The user owns this file, so read
    // and write show up twice, and the equality rules out any further right.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    // A second file replaces the first, which is gone.
    harness.click("exportShareSheetConfirm");
    ASSERT_TRUE(harness.waitFor([&] { return !shareShown(); }));
    ASSERT_TRUE(waitVisible(harness, "generateCsvButton"));
    harness.click("generateCsvButton");
    // Waits for a path other than the first, because the share sheet still holds the old one until
    // the new file is ready.
    ASSERT_TRUE(settleUntil(
        [&] { return QQmlProperty::read(harness.find("exportShareSheet"), "filePath").toString() != path; }));
    EXPECT_FALSE(QFileInfo::exists(path));
    // The folder made for the first file has to go with it, or each export would leave an empty
    // one behind.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));

    // Shown again after midnight, the form ends today.
    harness.click("exportShareSheetConfirm");
    ASSERT_TRUE(harness.waitFor([&] { return !shareShown(); }));
    harness.click("exportFormCancel");
    ASSERT_TRUE(harness.waitFor([&] { return !harness.find("exportForm")->property("opened").toBool(); }));
    // Half past midnight on 8 March in New York. The form was made the day before and is only
    // shown again, so it has to ask the clock at each opening; both ends then move on by a day.
    clock->set(inNewYork(3, 8, 0, 30));
    harness.click("exportButton");
    ASSERT_TRUE(waitVisible(harness, "exportToDateButton"));
    EXPECT_TRUE(harness.waitFor([&] { return textOf(harness, "exportToDateButton") == longDate(3, 8); }))
        << textOf(harness, "exportToDateButton").toStdString();
    EXPECT_EQ(textOf(harness, "exportFromDateButton"), longDate(2, 8));
}

// The CSV form's calendar belongs to the form: Escape closes the calendar first, then the form,
// then the settings, and no calendar is left over the window once the form has gone.
TEST_F(SettingsViews, TheCsvFormsCalendarClosesWithTheForm) {
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    harness.click("exportButton");
    ASSERT_TRUE(waitVisible(harness, "exportFromDateButton"));
    // The form may still be moving as it opens, and a click aimed at a moving button could miss
    // it.
    ASSERT_TRUE(harness.waitUntilAtRest("exportFromDateButton"));
    harness.click("exportFromDateButton");
    // Reads `visible`, which stays true until a popup has finished closing. So something counts as
    // closed here only when it has left the screen.
    const auto opened = [&](const char* name) {
        QObject* popup = harness.find(name);
        return popup && popup->property("visible").toBool();
    };
    const auto openCount = [&] {
        return int(opened("exportFromDateCalendar")) + int(opened("exportForm")) +
               int(opened("settingsSheet"));
    };
    ASSERT_TRUE(harness.waitFor([&] { return opened("exportFromDateCalendar"); }));
    // Being visible is not yet being open. The key is pressed only after the opening has ended, so
    // that the calendar is there to take it.
    ASSERT_TRUE(harness.waitFor(
        [&] { return QQmlProperty::read(harness.find("exportFromDateCalendar"), "opened").toBool(); }));
    QStringList order;
    for (int press = 0; press < 5 && opened("settingsSheet"); ++press) {
        // What was open before the key is noted, so that afterwards the test can tell what this
        // press closed.
        const bool calendar = opened("exportFromDateCalendar");
        const bool form = opened("exportForm");
        const int before = openCount();
        harness.pressKey(Qt::Key_Escape);
        // Whatever closes is gone once its closing has run.
        EXPECT_TRUE(harness.waitFor([&] { return openCount() < before; })) << "Escape closed nothing";
        if (calendar && !opened("exportFromDateCalendar"))
            order.append("calendar");
        if (form && !opened("exportForm"))
            order.append("form");
        if (!opened("exportForm")) {
            EXPECT_FALSE(opened("exportFromDateCalendar")) << "the calendar stayed after its form closed";
        }
    }
    // Added after the loop, since the loop ends as soon as the settings are gone.
    if (!opened("settingsSheet"))
        order.append("settings");
    EXPECT_EQ(order, (QStringList{"calendar", "form", "settings"}));
    EXPECT_FALSE(opened("exportFromDateCalendar"));
}

// Each showing of the report sheet starts at PDF, whatever format the last one ended on.
TEST_F(SettingsViews, TheReportSheetStartsAtPdfEachTime) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness));
    ASSERT_TRUE(waitVisible(harness, "format-csv"));
    settle();
    harness.click("format-csv");
    // The same controller is asked again after the sheet is reopened, so the choice has to be
    // reset in it and not in a new one.
    auto* controller =
        QQmlProperty::read(harness.find("exportSheet"), "controller").value<ExportSheetController*>();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->selectedFormatName(), "CSV Data");
    harness.click("exportSheetCancel");
    // The sheet has to be off the screen before the button in the window behind it is clicked.
    ASSERT_TRUE(harness.waitFor(
        [&] { return !harness.item("format-csv") || !harness.item("format-csv")->isVisible(); }));
    harness.click("openSheetButton");
    ASSERT_TRUE(waitVisible(harness, "format-pdf"));
    settle();
    EXPECT_EQ(controller->selectedFormatName(), "PDF Report");
    EXPECT_FALSE(harness.item("copyAsTextButton")->isVisible()) << "PDF cannot be copied as text";
}

using ScreenshotsSettings = SettingsViews;

// GoogleTest names a suite after the word in the macro, so these tests run with the same fixture
// but under a name of their own, by which they can be picked or left out.
TEST_F(ScreenshotsSettings, SettingsSheet) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    save(harness, "settings-sheet.png");
}

// Thirteen tags in a window of the main window's height, scrolled to the last of them.
// The keys on a row below the fold of a short sheet: scrolled to and ringed.
TEST_F(ScreenshotsSettings, SettingsSheetFromTheKeyboard) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, QSize(820, 460)));
    for (int presses = 0; presses < 40; ++presses) {
        harness.pressKey(Qt::Key_Tab);
        if (harness.window()->activeFocusItem()->objectName() == QStringLiteral("dataFolderButton"))
            break;
    }
    // The loop ends quietly after 40 presses, so this makes sure that the picture shows the row it
    // is meant for.
    ASSERT_EQ(harness.window()->activeFocusItem()->objectName(), QStringLiteral("dataFolderButton"));
    save(harness, "settings-sheet-keyboard.png");
}

// The ring of the keys on the controls that draw none of their own: a tag's button, the format
// picker and a switch.
TEST_F(ScreenshotsSettings, SettingsSheetRingsFromTheKeyboard) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, QSize(820, 460)));
    // Each search goes on from the control reached last. "tagDeleteButton" is shared by the rows,
    // so the first one on the way is taken.
    for (const char* name : {"tagDeleteButton", "exportFormatPicker", "showTrayIconToggle"}) {
        for (int presses = 0; presses < 40; ++presses) {
            harness.pressKey(Qt::Key_Tab);
            if (harness.window()->activeFocusItem()->objectName() == QLatin1String(name))
                break;
        }
        ASSERT_EQ(harness.window()->activeFocusItem()->objectName(), QLatin1String(name));
        save(harness, QStringLiteral("settings-sheet-keyboard-%1.png").arg(QLatin1String(name)));
    }
}

TEST_F(ScreenshotsSettings, SettingsSheetWithThirteenTags) {
    // Written before begin(), so its first load brings them in and no second one is needed.
    for (int i = 1; i <= 13; ++i)
        storedTag(QStringLiteral("Project %1").arg(i, 2, 10, QLatin1Char('0')));
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, {820, 640}));
    UserPointer pointer(harness.window());
    QQuickItem* scroll = harness.require("settingsScroll");
    pointer.wheel(scroll->mapToScene({scroll->width() / 2, scroll->height() / 2}), 1);
    save(harness, "settings-sheet-thirteen-tags.png");
}

TEST_F(ScreenshotsSettings, SettingsSheetWithStorageProblems) {
    someData();
    begin();
    // February holds none of the records from someData(), so the picture shows the warning while
    // the tags and the March records stay whole.
    damageMonth("02");
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, {820, 1300}));
    save(harness, "settings-storage-problems.png");
}

TEST_F(ScreenshotsSettings, ImportSummary) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness, {820, 1100}));
    SettingsController* controller = controllerOf(harness);
    ASSERT_TRUE(controller);
    // The file's times carry no zone, so one is fixed here and the result does not depend on the
    // machine.
    controller->importFlow()->setTimeZone(QTimeZone::utc());
    // Row by row: "client work" finds the existing "Client work" in spite of its case, so only
    // "Writing" is new. The row from 11:00 to 11:00 is kept and made one second long. The last row
    // has no readable time and is skipped. That makes 3 records, 1 new tag, 1 lengthened entry and
    // 1 skipped row.
    const QString file = writeFile("hey.csv", "start,end,duration,category,notes\n"
                                              "2025-03-10 09:00,2025-03-10 10:30,1:30,client work,Kick-off\n"
                                              "2025-03-10 11:00,2025-03-10 11:00,0:00,Writing,Draft\n"
                                              "2025-03-11 09:00,2025-03-11 12:00,3:00,Writing,Chapter 2\n"
                                              "broken,row,,,\n");
    // Import ▸ Hey, and the file's path pasted into the dialog, as a user does with a path.
    auto* picker = qobject_cast<FilePicker*>(harness.find("importFilePicker"));
    ASSERT_TRUE(picker);
    harness.click("importHeyButton");
    ASSERT_TRUE(harness.waitFor([&] { return picker->dialog() && picker->dialog()->isVisible(); }));
    ASSERT_TRUE(test::pasteAndAccept(picker->dialog(), file));
    // An import that has not begun is not running either, so the message is needed too: it appears
    // only with the outcome.
    ASSERT_TRUE(settleUntil([controller] {
        return !controller->importFlow()->isRunning() && !controller->messages()->importText().isEmpty();
    }));
    EXPECT_EQ(
        controller->messages()->importText(),
        "Imported 3 records, 1 new tag, 1 zero-length entry made one second long. Skipped 1 row with an "
        "unreadable time or ending before they start");
    harness.processEvents(100);
    EXPECT_TRUE(harness.require("settingsImportLine"));
    EXPECT_TRUE(harness.require("tagRow-Writing"));
    save(harness, "settings-import-summary.png");
}

TEST_F(ScreenshotsSettings, ExportSheet) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness));
    harness.window()->resize(760, 640);
    waitVisible(harness, "format-pdf");
    settle();
    harness.click("format-csv");
    save(harness, "export-sheet.png");
}

TEST_F(ScreenshotsSettings, ExportForm) {
    begin();
    QuickHarness harness;
    // The form is loaded alone, without the settings sheet around it, and with its layout set
    // directly to the one for Toggl.
    ASSERT_TRUE(harness.load(
        QStringLiteral("import QtQuick\nimport Quorva\nThemedWindow { width: 760; height: 480; color: "
                       "Theme.groupedBackground; SettingsExportForm { id: form; layout: \"toggl\" } Timer { "
                       "running: true; interval: 1; onTriggered: form.open() } }")));
    harness.window()->resize(760, 480);
    waitVisible(harness, "generateCsvButton");
    save(harness, "export-form.png");
    // The From day's calendar, open on the day shown.
    harness.click("exportFromDateButton");
    waitVisible(harness, "exportFromDateNextMonth");
    save(harness, "export-form-calendar.png");
}

TEST_F(ScreenshotsSettings, DeleteTagQuestion) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    harness.click(childNamed(harness.require("tagRow-Client work"), "tagDeleteButton"));
    // The question is waited for with settleUntil(), as in the tests above, so that the picture is
    // taken once the alert is showing.
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem* confirm = harness.item("deleteTagAlertConfirm");
        return confirm && confirm->isVisible();
    }));
    save(harness, "settings-delete-tag.png");
}

} // namespace
} // namespace quorva::test
