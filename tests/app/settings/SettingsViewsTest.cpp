#include "QuickTestSupport.h"
#include "SettingsTestSupport.h"

#include "app/settings/ExportSheetController.h"
#include "app/settings/SettingsController.h"
#include "app/shell/AppContext.h"
#include "app/state/AppStateCommands.h"

#include <QQmlProperty>

namespace quorva::test {
namespace {

bool waitVisible(QuickHarness& harness, const char* name) {
    return harness.waitFor([&harness, name] {
        QQuickItem* item = harness.item(name);
        return item && item->isVisible();
    });
}

class SettingsViews : public SettingsOnFolder {
protected:
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;

    void TearDown() override {
        settle();
        AppContext::install(nullptr);
        context.reset();
        commands.reset();
        SettingsOnFolder::TearDown();
    }

    void begin() {
        startSettings();
        commands = std::make_unique<AppStateCommands>(*state);
        context = std::make_unique<AppContext>(*state, *commands);
        AppContext::install(context.get());
    }

    void someData() {
        const Tag client = storedTag("Client work");
        const Tag reading = storedTag("Reading");
        storedTag("Design");
        storedTag("Old project", true);
        storedRecord(utc(2025, 3, 3, 9), utc(2025, 3, 3, 11, 30), client.id(), "Quarterly planning");
        storedRecord(utc(2025, 3, 4, 13), utc(2025, 3, 4, 14), reading.id(), "Paper on CRDTs");
        storedRecord(utc(2025, 3, 5, 8), utc(2025, 3, 5, 8, 45), std::nullopt, "Inbox");
    }

    void damageMonth(const QString& month) {
        QDir().mkpath(folder + "/records/2025");
        QFile file(folder + "/records/2025/" + month + ".automerge");
        file.open(QIODevice::WriteOnly);
        file.write("not a document");
        file.close();
        run(state->loadData());
    }

    static QQuickWindow* openSettings(QuickHarness& harness, QSize size = {820, 900}) {
        QQuickWindow* window = harness.load(QStringLiteral(
            "import QtQuick\nimport Quorva\nThemedWindow { width: 820; height: 900; color: Theme.groupedBackground; SettingsSheet { id: sheet } Timer { running: true; interval: 1; onTriggered: sheet.open() } }"));
        if (window) {
            window->resize(size);
            // Tall enough to show the whole list in one picture.
            QQmlProperty::write(harness.find("settingsSheet"), "preferredHeight", size.height() - 40);
            waitVisible(harness, "addTagButton");
            harness.processEvents(200);
        }
        return window;
    }

    static SettingsController* controllerOf(QuickHarness& harness) {
        return QQmlProperty::read(harness.find("settingsSheet"), "controller").value<SettingsController*>();
    }

    static qreal top(QuickHarness& harness, const char* name) {
        QQuickItem* item = harness.item(name);
        EXPECT_TRUE(item) << name;
        return item ? item->mapToScene({0, 0}).y() : -1;
    }

    void save(QuickHarness& harness, const QString& name) {
        harness.processEvents(300);
        if (const QString path = screenshotPath(name); !path.isEmpty()) {
            EXPECT_TRUE(harness.saveImage(path));
        }
    }
};

TEST_F(SettingsViews, SectionsAppearInOrderWithTheirControls) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));

    for (const char* name : {"addTagButton", "importHeyButton", "importTogglButton", "exportFormatPicker",
                             "exportButton", "dataFolderButton", "copyPathButton", "checkForUpdatesToggle",
                             "showTrayIconToggle", "settingsVersion", "tagRow-Client work", "tagRow-Old project"})
        EXPECT_TRUE(harness.require(name)) << name;
    for (const char* hidden : {"storageProblemsSection", "settingsErrorLine", "settingsImportLine",
                               "settingsUpdateAvailableRow", "tagRemovalBlockedNote"}) {
        QQuickItem* item = harness.item(hidden);
        EXPECT_TRUE(!item || !item->isVisible()) << hidden;
    }
    EXPECT_LT(top(harness, "settingsTagsSection"), top(harness, "settingsDataSection"));
    EXPECT_LT(top(harness, "settingsDataSection"), top(harness, "settingsUpdatesSection"));
    EXPECT_LT(top(harness, "settingsUpdatesSection"), top(harness, "settingsMenuBarSection"));
    EXPECT_LT(top(harness, "settingsMenuBarSection"), top(harness, "settingsAboutSection"));
    EXPECT_LT(top(harness, "tagRow-Reading"), top(harness, "tagRow-Old project")) << "archived tags come last";

    // The export format picker renames the export button.
    SettingsController* controller = controllerOf(harness);
    ASSERT_TRUE(controller);
    // Choosing another data folder starts from the one in use.
    EXPECT_EQ(QQmlProperty::read(harness.find("dataFolderDialog"), "currentFolder").toUrl(), QUrl::fromLocalFile(folder));
    controller->setExportLayout("toggl");
    EXPECT_EQ(QQmlProperty::read(harness.require("exportButton"), "text").toString(), "Export to Toggl");

    // Warnings bring the storage problems in between Data and Updates, and the blocked-deletion note.
    damageMonth("03");
    harness.processEvents(50);
    ASSERT_TRUE(harness.require("storageProblemsSection"));
    EXPECT_TRUE(harness.require("storageProblemCopyPath"));
    EXPECT_TRUE(harness.require("tagRemovalBlockedNote"));
    EXPECT_LT(top(harness, "settingsDataSection"), top(harness, "storageProblemsSection"));
    EXPECT_LT(top(harness, "storageProblemsSection"), top(harness, "settingsUpdatesSection"));

    // With both messages, the red line comes before the green one, both after the menu bar.
    controller->messages()->setImportMessage("Imported 3 records, 1 new tags");
    controller->messages()->setErrorMessage("Access to the selected folder was denied");
    harness.processEvents(50);
    EXPECT_LT(top(harness, "settingsMenuBarSection"), top(harness, "settingsErrorLine"));
    EXPECT_LT(top(harness, "settingsErrorLine"), top(harness, "settingsImportLine"));
    EXPECT_LT(top(harness, "settingsImportLine"), top(harness, "settingsAboutSection"));
}

TEST_F(SettingsViews, TagsThatArriveAfterTheSheetWasMadeOfferTheirActions) {
    // The sheet exists from the start; tags come later with a load, an import or the add sheet.
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    storedTag("Loaded");
    run(state->loadData());
    run(state->createTag("Created"));
    harness.processEvents(100);
    for (const char* name : {"tagRow-Loaded", "tagRow-Created"}) {
        QQuickItem* row = harness.require(name);
        ASSERT_TRUE(row) << name;
        QQuickItem* archive = nullptr;
        QQuickItem* remove = nullptr;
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
        const auto inView = [&](const char* name) {
            QQuickItem* line = harness.item(name);
            if (!line || !line->isVisible())
                return false;
            const QRectF shown = line->mapRectToItem(scroll, QRectF(0, 0, line->width(), line->height()));
            // Laid out (a width) and inside the visible part of the list.
            return shown.width() > 0 && shown.top() >= 0 && shown.bottom() <= scroll->height();
        };
        ASSERT_FALSE(inView("settingsAboutSection")) << "the sheet must be too short to show everything";

        controller->messages()->setErrorMessage("Access to the selected folder was denied");
        EXPECT_TRUE(harness.waitFor([&] { return inView("settingsErrorLine"); }));
        controller->messages()->setErrorMessage(std::nullopt);
        QQmlProperty::write(scroll->property("contentItem").value<QQuickItem*>(), "contentY", 0);
        controller->messages()->setImportMessage("Imported 3 records, 1 new tags");
        EXPECT_TRUE(harness.waitFor([&] { return inView("settingsImportLine"); }));
    }
}

TEST_F(SettingsViews, UnreadableTagsDisableAddingAndSayWhy) {
    someData();
    begin();
    damageTags();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    EXPECT_TRUE(harness.require("tagsUnavailableNote"));
    EXPECT_FALSE(harness.require("addTagButton")->isEnabled());
}

QQuickWindow* openExport(QuickHarness& harness, const QString& extra = {}) {
    return harness.load(QStringLiteral("import QtQuick\nimport Quorva\nThemedWindow { width: 760; height: 640; color: Theme.groupedBackground; ExportSheet { "
                                       "startDate: new Date(2025, 2, 1); endDate: new Date(2025, 2, 31); %1 "
                                       "id: sheet } Timer { running: true; interval: 1; onTriggered: sheet.open() } }")
                            .arg(extra));
}

TEST_F(SettingsViews, ExportSheetOffersTheFormatsAndActions) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness));
    waitVisible(harness, "format-pdf");
    settle();
    harness.processEvents(50);

    for (const char* name : {"format-pdf", "format-svg", "format-png", "format-csv", "previewButton", "saveFileButton",
                             "shareExportButton"})
        EXPECT_TRUE(harness.require(name)) << name;
    EXPECT_FALSE(harness.item("copyAsTextButton")->isVisible()) << "PDF cannot be copied as text";
    EXPECT_TRUE(harness.require("previewButton")->isEnabled());

    harness.click("format-csv");
    EXPECT_TRUE(harness.require("copyAsTextButton")->isVisible());
    auto* controller = QQmlProperty::read(harness.find("exportSheet"), "controller").value<ExportSheetController*>();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->recordCount(), 3);
    EXPECT_EQ(controller->fileName(), "Quorva_2025-03-01_2025-03-31.csv");
    // The dialog that saves the file says so on its button.
    QObject* saveDialog = harness.find("exportSaveDialog");
    ASSERT_TRUE(saveDialog);
    EXPECT_EQ(QQmlProperty::read(saveDialog, "acceptLabel").toString(), "Save");
}

TEST_F(SettingsViews, ExportSheetWithNothingToExportDisablesTheActions) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openExport(harness, QStringLiteral("selectedTagIds: [\"%1\"];").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
    waitVisible(harness, "previewButton");
    settle();
    harness.processEvents(50);
    for (const char* name : {"previewButton", "saveFileButton", "shareExportButton"})
        EXPECT_FALSE(harness.require(name)->isEnabled()) << name;
    EXPECT_TRUE(harness.require("format-svg")->isEnabled());
}

using ScreenshotsSettings = SettingsViews;

TEST_F(ScreenshotsSettings, SettingsSheet) {
    someData();
    begin();
    QuickHarness harness;
    ASSERT_TRUE(openSettings(harness));
    save(harness, "settings-sheet.png");
}

TEST_F(ScreenshotsSettings, SettingsSheetWithStorageProblems) {
    someData();
    begin();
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
    controller->importFlow()->setTimeZone(QTimeZone::utc());
    const QString file = writeFile("hey.csv", "start,end,duration,category,notes\n"
                                              "2025-03-10 09:00,2025-03-10 10:30,1:30,client work,Kick-off\n"
                                              "2025-03-10 11:00,2025-03-10 11:00,0:00,Writing,Draft\n"
                                              "2025-03-11 09:00,2025-03-11 12:00,3:00,Writing,Chapter 2\n"
                                              "broken,row,,,\n");
    ASSERT_TRUE(controller->importFlow()->startImport("hey"));
    controller->importFlow()->importFiles({QUrl::fromLocalFile(file)});
    ASSERT_TRUE(settleUntil([controller] { return !controller->importFlow()->isRunning(); }));
    EXPECT_EQ(controller->messages()->importText(),
              "Imported 3 records, 1 new tags, 1 zero-length entries made one second long. Skipped 1 rows with an "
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
    ASSERT_TRUE(harness.load(QStringLiteral(
        "import QtQuick\nimport Quorva\nThemedWindow { width: 760; height: 480; color: Theme.groupedBackground; SettingsExportForm { id: form; layout: \"toggl\" } Timer { running: true; interval: 1; onTriggered: form.open() } }")));
    harness.window()->resize(760, 480);
    waitVisible(harness, "generateCsvButton");
    save(harness, "export-form.png");
}

} // namespace
} // namespace quorva::test
