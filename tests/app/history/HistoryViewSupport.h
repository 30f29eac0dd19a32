#pragma once

// The history section in a scrolling window over an application state on a temporary folder,
// with storage jobs and the clock moved by the test and the module's own record editor.

#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "../main/MainViewSupport.h"
#include "UserPointer.h"
#include "app/history/HistoryController.h"
#include "shared/utilities/UuidText.h"

namespace quorva::test {

class HistoryViewOnFolder : public MainViewOnFolder {
protected:
    QQuickWindow* showHistory(QSize size = {760, 640}) {
        const QString source =
            QStringLiteral(
                "import QtQuick\nimport QtQuick.Controls\nimport Quorva\nThemedWindow {\n"
                "    width: %1; height: %2; visible: true; color: Theme.groupedBackground\n"
                "    Flickable {\n        id: list\n        objectName: \"historyList\"\n"
                "        anchors.fill: parent\n        clip: true\n        contentWidth: width\n"
                "        contentHeight: section.height\n        boundsBehavior: Flickable.StopAtBounds\n"
                "        HistorySection {\n            id: section\n            width: list.width\n"
                "            flickable: list\n        }\n    }\n}\n")
                .arg(size.width())
                .arg(size.height());
        QQuickWindow* window = harness.load(source);
        settle();
        laidOut();
        return window;
    }

    // Waits for the frame after which the days near the visible part of the list are built.
    void laidOut() {
        QObject* section = harness.find(QStringLiteral("historySection"));
        EXPECT_TRUE(harness.waitFor(
            [&] { return !QQmlProperty::read(section, QStringLiteral("layoutPending")).toBool(); }));
    }

    // Clicks the calendar switch and waits until the calendar row has finished opening or closing
    // and a frame has laid out the rows below it. Returns whether it got there.
    bool toggleCalendar() {
        harness.click(QStringLiteral("calendarToggle"));
        return calendarRowSettled();
    }

    bool calendarRowSettled() {
        QObject* section = harness.find(QStringLiteral("historySection"));
        QObject* row = harness.find(QStringLiteral("calendarRow"));
        if (!section || !row)
            return false;
        const double target =
            QQmlProperty::read(section, QStringLiteral("calendarExpanded")).toBool() ? 1 : 0;
        if (!harness.waitFor(
                [&] { return QQmlProperty::read(row, QStringLiteral("progress")).toDouble() == target; }))
            return false;
        QSignalSpy frame(harness.window(), &QQuickWindow::afterAnimating);
        harness.window()->update();
        return frame.wait(3000);
    }

    // Picks the range as a user does: opens the calendar, types the first and the last day into
    // the range's fields, and closes it again.
    void typeRange(QDate first, QDate last) {
        ASSERT_TRUE(toggleCalendar());
        for (const auto& [field, day] : {std::pair{QStringLiteral("historyStartField-date"), first},
                                         std::pair{QStringLiteral("historyEndField-date"), last}}) {
            harness.click(field);
            harness.pressKey(Qt::Key_A, Qt::ControlModifier);
            harness.typeText(day.toString(Qt::ISODate));
            harness.pressKey(Qt::Key_Return);
        }
        ASSERT_TRUE(toggleCalendar());
        settle();
        laidOut();
    }

    QQuickItem* list() const { return harness.item(QStringLiteral("historyList")); }
    double contentY() const { return QQmlProperty::read(list(), QStringLiteral("contentY")).toDouble(); }
    // Where the list stops at its end.
    double bottomY() const {
        return QQmlProperty::read(list(), QStringLiteral("contentHeight")).toDouble() - list()->height();
    }

    // Spins the wheel a notch at a time, as a hand does, over the rows (below the range's fields
    // and the tag filter, which keep the wheel for themselves) until the list rests at `target`
    // (to the point: its end may lie between two); `between` looks at the list between the notches
    // while it glides.
    void spinList(double target, const std::function<void()>& between = {}) {
        UserPointer pointer(harness.window());
        QQuickItem* view = list();
        const QPointF over = view->mapToScene({view->width() / 2, view->height() * 0.8});
        const auto there = [&] { return std::abs(contentY() - target) < 1; };
        for (int notch = 0; notch < 300 && (!there() || view->property("moving").toBool()); ++notch) {
            if (!there())
                pointer.wheel(over, contentY() < target ? 1 : -1);
            harness.processEvents(16);
            if (between)
                between();
        }
        laidOut();
        EXPECT_NEAR(contentY(), target, 1);
    }

    // Drags the list's content up by `distance` points with the mouse, pressed over the rows and
    // moved in a hand's small steps; the hand stops before it lets go, so the list does not fly on.
    void dragList(double distance) {
        QQuickWindow* window = harness.window();
        QQuickItem* view = list();
        const QPoint from = view->mapToScene({view->width() - 60, view->height() * 0.8}).toPoint();
        const auto at = [&](double travelled) { return from - QPoint(0, int(std::lround(travelled))); };
        const int steps = std::max(1, int(std::ceil(std::abs(distance) / 3)));
        QTest::mouseMove(window, from, 60);
        QTest::mousePress(window, Qt::LeftButton, {}, from, 60);
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(window, at(distance * step / steps), 8);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(distance), 150);
        EXPECT_TRUE(harness.waitFor([&] { return !view->property("moving").toBool(); }));
        laidOut();
    }

    HistoryController* history() const {
        QObject* section = harness.find(QStringLiteral("historySection"));
        return section ? qobject_cast<HistoryController*>(
                             QQmlProperty::read(section, QStringLiteral("controller")).value<QObject*>())
                       : nullptr;
    }

    // A finished record written through a service of its own.
    TimeRecord addRecord(QDateTime start, int minutes, std::optional<QUuid> tag = std::nullopt,
                         std::optional<QString> comment = std::nullopt) {
        return sideService().createManualRecord(start, start.addSecs(minutes * 60), tag, comment, {});
    }

    // The centre of an item in the coordinates of another.
    static QPointF centreIn(QQuickItem* item, QQuickItem* space) {
        return item->mapToItem(space, QPointF(item->width() / 2, item->height() / 2));
    }

    // The calendar's day cell showing `day` of the displayed month.
    QQuickItem* calendarDay(int day) const {
        for (int index = 0; index < 42; ++index) {
            QQuickItem* cell = harness.item(QStringLiteral("calendarDay-%1").arg(index));
            if (!cell)
                break;
            const QString text = QQmlProperty::read(cell, QStringLiteral("text")).toString();
            if (text.toInt() == day && !(text.toInt() < 15 && index > 27) &&
                !(text.toInt() > 15 && index < 7))
                return cell;
        }
        return nullptr;
    }

    bool editorSheetOpen() const {
        QObject* sheet = harness.find(QStringLiteral("historyEditorSheet"));
        return sheet && QQmlProperty::read(sheet, QStringLiteral("opened")).toBool();
    }

    QList<QDateTime> shownStarts() const {
        QList<QDateTime> starts;
        for (const TimeRecord& record : history()->filteredRecords())
            starts.append(record.startTime());
        return starts;
    }
};

} // namespace quorva::test
