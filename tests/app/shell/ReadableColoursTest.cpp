/*
 * Shows the app's windows, sheets and calendars under a light and a dark palette and fails where a
 * text stands out too little from its background. The fixture sets the palette before a test makes
 * a window. Each test then builds the app's state with start, loads QML through a harness, waits
 * until the data or the popup it needs is there, and hands a window, or one item inside it, to
 * expectReadable. The harness is a local of the test, so its views are gone before TearDown drops
 * the context they were created under.
 */
#include "QuickTestSupport.h"
#include "TextContrast.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

#include "../AppTestSupport.h"
#include "app/components/ColorScheme.h"
#include "app/shell/AppContext.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"
#include "demo/DemoRecords.h"

namespace quorva::test {
namespace {

// WCAG's minimum for large text and for the parts of controls; below it text reads as a smudge.
constexpr double minimumContrast = 3.0;

// Lets one fixture reach both starts of the program: with a folder chosen the main window shows
// its records, without one it shows the first-run setup.
class ChosenOrNotLocation : public FixedLocation {
public:
    bool selected = true;
    bool hasSelectedLocation() const override { return selected; }
};

// The windows started with the light or the dark palette, as a desktop's platform theme hands it
// over before any window exists; the palette the program had is put back afterwards.
class ReadableColours : public testing::TestWithParam<ColorScheme::Scheme> {
protected:
    // Read while the fixture is constructed, which comes before SetUp, so it still holds the
    // palette from before the test's own.
    QPalette previous = QGuiApplication::palette();
    // The record folder and settings.ini both lie in here and are deleted with the fixture.
    // Declared first, it outlives the state and the context that use them.
    QTemporaryDir root;
    ChosenOrNotLocation location;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;

    void SetUp() override {
        QGuiApplication::setPalette(ColorScheme::palette(GetParam()));
        location.folder = root.filePath(QStringLiteral("data"));
    }
    void TearDown() override {
        // The context goes first, while the state and the commands it was built on still exist;
        // those two are destroyed with the fixture.
        context.reset();
        QGuiApplication::setPalette(previous);
    }

    // Builds the app's objects in the order they depend on one another: records on disk, the state
    // over the folder, the commands over the state, the context over both. Call it before loading
    // QML, so that the context is installed by the time the views are created.
    void start(bool chosen) {
        if (chosen)
            writeDemoRecords(location.folder, QDateTime::currentDateTime());
        // Set before the state is made, so that the state finds the final answer from its first
        // question on.
        location.selected = chosen;
        state = std::make_unique<AppState>(location);
        commands = std::make_unique<AppStateCommands>(*state);
        ShellOptions options;
        options.defaults =
            std::make_shared<QSettings>(root.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        options.testMode = true;
        context = std::make_unique<AppContext>(*state, *commands, options);
        AppContext::install(context.get());
    }

    // Every text on screen reads against its background; `expected` names texts that must be among
    // those judged, so that a view that shows nothing cannot pass.
    void expectReadable(QuickHarness& harness, const QStringList& expected, QQuickWindow* window = nullptr,
                        QQuickItem* root = nullptr) {
        // Lets pending layout and painting run first, so that the colours judged are those the
        // view settles on.
        harness.processEvents(250);
        const TextContrastReport report =
            checkTextContrast(window ? window : harness.window(), minimumContrast, root);
        EXPECT_TRUE(report.unreadable.isEmpty()) << report.unreadable.join(QLatin1Char('\n')).toStdString();
        // A judged entry starts with the item's name and a space. The space belongs to the prefix
        // compared: without it, "recordRow" would be satisfied by an entry for "recordRowTag".
        for (const QString& name : expected)
            EXPECT_TRUE(std::any_of(report.judged.cbegin(), report.judged.cend(),
                                    [&](const QString& judged) { return judged.startsWith(name + u' '); }))
                << name.toStdString() << " was not on screen; judged:\n"
                << report.judged.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_P(ReadableColours, TheMainWindowItsSettingsAndTheEditor) {
    start(true);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow { width: 900; height: 900 }")));
    // The demo records hold two running timers. Waiting for both and for the end of loading keeps
    // the check from judging a list that is still being filled.
    ASSERT_TRUE(harness.waitFor([&] { return state->runningTimers().size() == 2 && !state->isLoading(); }));
    expectReadable(harness, {QStringLiteral("recordRowTag"), QStringLiteral("recordRowComment")});

    context->requestOpenSettings();
    // The request only asks for the sheet; its section can be missing or hidden for a while, so
    // the lambda tests for null before visibility.
    ASSERT_TRUE(harness.waitFor([&] {
        QQuickItem* tags = harness.item(QStringLiteral("settingsTagsSection"));
        return tags && tags->isVisible();
    }));
    // Judged inside the sheet: the window behind it is dimmed on purpose.
    QObject* sheet = harness.find(QStringLiteral("settingsSheet"));
    ASSERT_TRUE(sheet);
    expectReadable(harness, {QStringLiteral("settingsTagsSection")}, nullptr,
                   sheet->property("contentItem").value<QQuickItem*>());
}

TEST_P(ReadableColours, TheRecordEditor) {
    start(true);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow { width: 900; height: 900 }")));
    // The click below needs a row to land on, so a record of today must be loaded first; the
    // events processed after the wait give the row its place in the layout.
    ASSERT_TRUE(harness.waitFor([&] { return !state->todayRecords().isEmpty() && !state->isLoading(); }));
    harness.processEvents(100);
    harness.click(QStringLiteral("recordRow"));
    // Judged once the sheet has finished opening, over the dimmed window behind it.
    ASSERT_TRUE(harness.waitFor([&] {
        QObject* sheet = harness.find(QStringLiteral("recordEditorSheet"));
        return sheet && sheet->property("opened").toBool();
    }));
    expectReadable(harness, {QStringLiteral("commentTextArea")}, nullptr,
                   harness.item(QStringLiteral("recordEditorSheetScroll")));
}

TEST_P(ReadableColours, TheFirstRunSetup) {
    // Without a chosen folder no records are written, so there is no loading to wait for and
    // expectReadable's own pause is enough.
    start(false);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    expectReadable(harness, {QStringLiteral("storageSetupTitle"), QStringLiteral("storageSetupMessage")});
}

TEST_P(ReadableColours, TheMiniTimerWindow) {
    start(true);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    ASSERT_TRUE(harness.waitFor([&] { return state->runningTimers().size() == 2 && !state->isLoading(); }));
    QQmlComponent component(&harness.engine());
    component.setData("import Quorva\nMiniTimerWindow {}", QUrl());
    // A root object created from C++ belongs to the caller. Declared after the component and the
    // harness, the window is destroyed before both. If the QML fails to load, the pointer is null
    // and the assertion prints the component's errors.
    std::unique_ptr<QQuickWindow> mini(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(mini) << component.errorString().toStdString();
    mini->show();
    // A window that is not exposed draws nothing, so there would be no picture to judge.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mini.get()));
    expectReadable(harness, {QStringLiteral("miniTimerDuration")}, mini.get());
}

// A record's start day opens a month calendar above the editor.
TEST_P(ReadableColours, TheEditorsCalendar) {
    start(true);
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow { width: 900; height: 900 }")));
    ASSERT_TRUE(harness.waitFor([&] { return !state->todayRecords().isEmpty() && !state->isLoading(); }));
    harness.processEvents(100);
    harness.click(QStringLiteral("recordRow"));
    ASSERT_TRUE(harness.waitFor([&] {
        QObject* sheet = harness.find(QStringLiteral("recordEditorSheet"));
        return sheet && sheet->property("opened").toBool();
    }));
    // The sheet's own field: the running timers' editors behind it have one of the same name.
    QQuickItem* button = findInside(harness.item(QStringLiteral("recordEditorSheetScroll")),
                                    QStringLiteral("recordStartDatePicker-calendar"));
    ASSERT_TRUE(button);
    // Searched from the button's parent, so that it is the popup of this very field. It is asked
    // for as a QObject because a Qt Quick popup is not an item.
    QObject* calendar =
        button->parentItem()->findChild<QObject*>(QStringLiteral("recordStartDatePicker-popup"));
    ASSERT_TRUE(calendar);
    harness.click(button);
    ASSERT_TRUE(harness.waitFor([&] { return calendar->property("opened").toBool(); }));
    expectReadable(harness, {QStringLiteral("recordStartDatePicker-grid")}, nullptr,
                   calendar->property("contentItem").value<QQuickItem*>());
}

// The export form's day fields open a month calendar of their own.
TEST_P(ReadableColours, TheExportFormsCalendar) {
    start(true);
    QuickHarness harness;
    // A one-shot timer opens the form after 1 ms, when the event loop runs and the window around
    // it has been created.
    ASSERT_TRUE(harness.load(QStringLiteral(
        "import QtQuick\nimport Quorva\nThemedWindow { width: 760; height: 480; color: "
        "Theme.groupedBackground; "
        "SettingsExportForm { id: form; layout: \"toggl\" } Timer { running: true; interval: 1; onTriggered: "
        "form.open() } }")));
    ASSERT_TRUE(harness.waitFor([&] {
        QQuickItem* button = harness.item(QStringLiteral("exportFromDateButton"));
        return button && button->isVisible();
    }));
    harness.processEvents(200);
    harness.click(QStringLiteral("exportFromDateButton"));
    ASSERT_TRUE(harness.waitFor([&] {
        QObject* popup = harness.find(QStringLiteral("exportFromDateCalendar"));
        return popup && popup->property("opened").toBool();
    }));
    // The pointer in the wait above was local to the lambda. That wait has succeeded, so the
    // lookup finds the popup and the result is used without a null test.
    QObject* calendar = harness.find(QStringLiteral("exportFromDateCalendar"));
    expectReadable(harness, {QStringLiteral("exportFromDateMonthTitle")}, nullptr,
                   calendar->property("contentItem").value<QQuickItem*>());
}

// Runs each test once per scheme. The last argument turns the scheme into the end of the test's
// name, as in LightAndDark/ReadableColours.TheRecordEditor/Dark; googletest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(LightAndDark, ReadableColours,
                         testing::Values(ColorScheme::Scheme::light, ColorScheme::Scheme::dark),
                         [](const testing::TestParamInfo<ColorScheme::Scheme>& info) {
                             return info.param == ColorScheme::Scheme::dark ? "Dark" : "Light";
                         });

} // namespace
} // namespace quorva::test
