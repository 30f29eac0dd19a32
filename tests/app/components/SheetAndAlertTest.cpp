#include <QQmlProperty>

#include <gtest/gtest.h>

#include "QuickTestSupport.h"

namespace quorva {
namespace {

const char* const kComponents = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva
Window {
    width: 640; height: 480
    property int acceptCount: 0
    property int rejectCount: 0
    property int pressableClicks: 0
    PressableButton { objectName: "pressable"; text: "Today"; onClicked: pressableClicks++ }
    Sheet {
        id: sheet; objectName: "sheet"; title: "New Tag"
        TextField { objectName: "sheetField"; Layout.fillWidth: true }
    }
    Alert {
        id: alert; objectName: "deleteAlert"; title: "Delete Tag?"; message: "It goes for good."
        confirmText: "Delete"; cancelText: "Cancel"; destructive: true
        onAccepted: acceptCount++
        onRejected: rejectCount++
    }
    function openSheet() { sheet.open() }
    function openAlert() { alert.open() }
})";

TEST(Sheet, ShowsItsContentModallyAndClosesOnEscape) {
    test::QuickHarness harness;
    ASSERT_TRUE(harness.load(QString::fromUtf8(kComponents)));
    EXPECT_FALSE(harness.item(QStringLiteral("sheetField")) && harness.item(QStringLiteral("sheetField"))->isVisible());
    QMetaObject::invokeMethod(harness.root(), "openSheet");
    QQuickItem* field = harness.require(QStringLiteral("sheetField"));
    ASSERT_TRUE(field);
    harness.click(field);
    harness.typeText(QStringLiteral("Client"));
    EXPECT_EQ(QQmlProperty::read(field, QStringLiteral("text")).toString(), QStringLiteral("Client"));
    // Modal: a click outside does not reach the button under the dim.
    harness.click(QStringLiteral("pressable"));
    EXPECT_EQ(harness.root()->property("pressableClicks").toInt(), 0);

    harness.pressKey(Qt::Key_Escape);
    QObject* sheet = harness.find(QStringLiteral("sheet"));
    EXPECT_TRUE(harness.waitFor([&] { return !sheet->property("visible").toBool(); }));
}

TEST(Alert, ReportsWhichButtonWasChosen) {
    test::QuickHarness harness;
    ASSERT_TRUE(harness.load(QString::fromUtf8(kComponents)));
    QMetaObject::invokeMethod(harness.root(), "openAlert");
    QQuickItem* message = harness.require(QStringLiteral("deleteAlertMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(QQmlProperty::read(message, QStringLiteral("text")).toString(), QStringLiteral("It goes for good."));
    harness.click(QStringLiteral("deleteAlertCancel"));
    EXPECT_TRUE(harness.waitFor([&] { return harness.root()->property("rejectCount").toInt() == 1; }));

    QMetaObject::invokeMethod(harness.root(), "openAlert");
    QObject* alert = harness.find(QStringLiteral("deleteAlert"));
    ASSERT_TRUE(harness.waitFor([&] { return alert->property("opened").toBool(); }));
    harness.click(QStringLiteral("deleteAlertConfirm"));
    EXPECT_TRUE(harness.waitFor([&] { return harness.root()->property("acceptCount").toInt() == 1; }));
}

TEST(Alert, AnswersReturnWithTheDefaultButtonAndEscapeWithCancel) {
    const struct {
        const char* name;
        int key;
        int accepted;
        int rejected;
    } keys[] = {{"Return", Qt::Key_Return, 1, 0}, {"Enter", Qt::Key_Enter, 1, 0}, {"Escape", Qt::Key_Escape, 0, 1}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        test::QuickHarness harness;
        ASSERT_TRUE(harness.load(QString::fromUtf8(kComponents)));
        QMetaObject::invokeMethod(harness.root(), "openAlert");
        QObject* alert = harness.find(QStringLiteral("deleteAlert"));
        ASSERT_TRUE(harness.waitFor([&] { return alert->property("opened").toBool(); }));
        harness.pressKey(key.key);
        EXPECT_TRUE(harness.waitFor([&] { return !alert->property("visible").toBool(); }));
        EXPECT_EQ(harness.root()->property("acceptCount").toInt(), key.accepted);
        EXPECT_EQ(harness.root()->property("rejectCount").toInt(), key.rejected);
        // A closed alert leaves Return to the window.
        harness.pressKey(Qt::Key_Return);
        EXPECT_EQ(harness.root()->property("acceptCount").toInt(), key.accepted);
    }
}

TEST(PressableButton, ShowsARingWhileFocusedFromTheKeyboardOnly) {
    test::QuickHarness harness;
    ASSERT_TRUE(harness.load(QString::fromUtf8(kComponents)));
    QQuickItem* button = harness.require(QStringLiteral("pressable"));
    QQuickItem* ring = harness.item(QStringLiteral("pressableFocusRing"));
    ASSERT_TRUE(button && ring);
    EXPECT_FALSE(ring->isVisible());
    harness.pressKey(Qt::Key_Tab);
    ASSERT_TRUE(harness.waitFor([&] { return button->hasActiveFocus(); }));
    EXPECT_TRUE(ring->isVisible());
    EXPECT_GT(ring->width(), button->width()) << "around the button, not inside it";
    harness.pressKey(Qt::Key_Space);
    EXPECT_EQ(harness.root()->property("pressableClicks").toInt(), 1) << "Space presses the button it marks";
    button->setFocus(false);
    EXPECT_FALSE(ring->isVisible()) << "the ring goes with the focus";
    harness.click(button);
    EXPECT_FALSE(ring->isVisible()) << "a click gives no ring";
}

TEST(PressableButton, ShrinksAndFadesWhilePressed) {
    test::QuickHarness harness;
    ASSERT_TRUE(harness.load(QString::fromUtf8(kComponents)));
    QQuickItem* button = harness.require(QStringLiteral("pressable"));
    ASSERT_TRUE(button);
    EXPECT_DOUBLE_EQ(button->scale(), 1.0);
    QQmlProperty::write(button, QStringLiteral("down"), true);
    EXPECT_TRUE(harness.waitFor([&] { return qFuzzyCompare(button->scale(), 0.95) && qFuzzyCompare(button->opacity(), 0.8); }));
    QQmlProperty(button, QStringLiteral("down")).reset();
    harness.click(button);
    EXPECT_EQ(harness.root()->property("pressableClicks").toInt(), 1);
    EXPECT_TRUE(harness.waitFor([&] { return qFuzzyCompare(button->scale(), 1.0); }));
}

} // namespace
} // namespace quorva
