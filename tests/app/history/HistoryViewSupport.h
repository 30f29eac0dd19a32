#pragma once

// The history section in a scrolling window over an application state on a temporary folder,
// with storage jobs and the clock moved by the test and the main window's stand-in editor.

#include <QQmlProperty>
#include <QSignalSpy>

#include "../main/MainViewSupport.h"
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
                "            flickable: list\n            editorComponent: %3\n        }\n    }\n}\n")
                .arg(size.width())
                .arg(size.height())
                .arg(QString::fromUtf8(stubEditorComponent));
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
