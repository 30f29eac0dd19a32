import QtQuick
import Quorva

// The calendar with which the history's range is picked: the year and month rows, the month's
// six week rows with week numbers, and the quick selections beside them. Taps select a day, a
// week, the month or the year; a drag across the days bands the run between the pressed day and
// the day under the pointer and picks it when the button is let go. Every pick goes straight to
// the history's range.
Item {
    id: picker
    objectName: "calendarPicker"
    required property HistoryController controller
    readonly property alias model: calendar

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    CalendarPickerModel {
        id: calendar
        startDate: picker.controller.startDate
        endDate: picker.controller.endDate
        onRangePicked: (start, end) => picker.controller.setRange(start, end)
    }

    // The band behind the picked days: the accent colour at 20 % over the card.
    readonly property color bandColor: Qt.tint(Theme.cardBackground,
                                               Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.2))
    readonly property real gridWidth: calendar.weekColumnWidth + 7 * calendar.cellSize

    component NavButton: Item {
        id: nav
        property string symbol
        signal clicked()
        width: Theme.navButtonSize
        height: Theme.navButtonSize
        scale: navTap.pressed ? Theme.pressedScale : 1
        opacity: navTap.pressed ? Theme.pressedOpacity : 1
        HistorySymbol {
            anchors.centerIn: parent
            width: Theme.compactSymbolSize
            height: Theme.compactSymbolSize
            name: nav.symbol
            color: Theme.accent
        }
        TapHandler {
            id: navTap
            onTapped: nav.clicked()
        }
    }

    component PeriodRow: Row {
        id: periodRow
        property alias text: toggle.text
        property alias checked: toggle.checked
        property alias toggleName: toggle.objectName
        property alias backName: back.objectName
        property alias forwardName: forward.objectName
        signal back()
        signal forward()
        signal picked()
        width: picker.gridWidth
        spacing: Theme.tightSpacing
        NavButton {
            id: back
            symbol: "chevron.left"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: periodRow.back()
        }
        HistoryPeriodToggle {
            id: toggle
            width: periodRow.width - 2 * Theme.navButtonSize - 2 * periodRow.spacing
            onTapped: periodRow.picked()
        }
        NavButton {
            id: forward
            symbol: "chevron.right"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: periodRow.forward()
        }
    }

    Row {
        id: layout
        spacing: Theme.spacing

        Column {
            spacing: Theme.mediumSpacing
            PeriodRow {
                text: String(calendar.displayedYear)
                checked: calendar.yearSelected
                toggleName: "calendarYearToggle"
                backName: "calendarPreviousYear"
                forwardName: "calendarNextYear"
                onBack: calendar.previousYear()
                onForward: calendar.nextYear()
                onPicked: calendar.selectYear()
            }
            PeriodRow {
                text: calendar.monthLabel
                checked: calendar.monthSelected
                toggleName: "calendarMonthToggle"
                backName: "calendarPreviousMonth"
                forwardName: "calendarNextMonth"
                onBack: calendar.previousMonth()
                onForward: calendar.nextMonth()
                onPicked: calendar.selectMonth()
            }

            Item {
                id: grid
                objectName: "calendarGrid"
                width: picker.gridWidth
                height: calendar.cellSize + 6 * (calendar.cellSize + calendar.rowSpacing)

                Repeater {
                    model: calendar.weekdaySymbols
                    Text {
                        required property int index
                        required property string modelData
                        x: calendar.weekColumnWidth + index * calendar.cellSize
                        width: calendar.cellSize
                        height: calendar.cellSize
                        text: modelData
                        font.pixelSize: Theme.bodySize
                        color: Theme.brandOrange
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }

                Repeater {
                    model: calendar.weeks
                    Item {
                        id: week
                        required property int index
                        required property var modelData
                        readonly property var days: modelData.days
                        y: calendar.cellSize + calendar.rowSpacing + index * (calendar.cellSize + calendar.rowSpacing)
                        width: grid.width
                        height: calendar.cellSize

                        // One band per row from its first to its last picked day, rounded where the
                        // range begins or ends.
                        readonly property int firstBanded: days.findIndex(d => d.inRange)
                        readonly property int lastBanded: {
                            for (let i = 6; i >= 0; --i)
                                if (days[i].inRange)
                                    return i
                            return -1
                        }
                        Item {
                            visible: week.firstBanded >= 0
                            x: calendar.weekColumnWidth + week.firstBanded * calendar.cellSize
                            width: (week.lastBanded - week.firstBanded + 1) * calendar.cellSize
                            height: calendar.cellSize
                            Rectangle {
                                anchors.fill: parent
                                radius: Theme.pillRadius
                                color: picker.bandColor
                            }
                            Rectangle {
                                visible: week.firstBanded >= 0 && !week.days[week.firstBanded].roundLeft
                                width: Math.min(parent.width, Theme.pillRadius)
                                height: parent.height
                                color: picker.bandColor
                            }
                            Rectangle {
                                visible: week.lastBanded >= 0 && !week.days[week.lastBanded].roundRight
                                x: parent.width - width
                                width: Math.min(parent.width, Theme.pillRadius)
                                height: parent.height
                                color: picker.bandColor
                            }
                        }

                        Rectangle {
                            objectName: "calendarWeek-" + week.index
                            width: calendar.weekColumnWidth
                            height: calendar.cellSize
                            radius: Theme.mediumRadius
                            color: week.modelData.selected
                                   ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1) : "transparent"
                            Text {
                                anchors.centerIn: parent
                                text: "W" + week.modelData.weekNumber
                                font.pixelSize: Theme.smallCaptionSize
                                color: week.modelData.selected ? Theme.accent : Theme.secondaryText
                            }
                            TapHandler { onTapped: calendar.selectWeek(week.index) }
                        }

                        Repeater {
                            model: week.days
                            Text {
                                required property int index
                                required property var modelData
                                objectName: "calendarDay-" + (week.index * 7 + index)
                                x: calendar.weekColumnWidth + index * calendar.cellSize
                                width: calendar.cellSize
                                height: calendar.cellSize
                                text: (modelData.day < 10 ? "0" : "") + modelData.day
                                font.pixelSize: Theme.headlineSize
                                font.bold: modelData.isToday
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: !modelData.inMonth ? Theme.outsideMonthText
                                                          : modelData.isToday ? Theme.accent : Theme.primaryText
                                TapHandler { onTapped: calendar.selectDay(week.index * 7 + parent.index) }
                            }
                        }
                    }
                }

                // A movement of five points or more over the grid selects a run of days from the
                // pressed one; shorter presses stay with the days and week numbers. Once it has
                // begun, the list around the history does not take the drag over to scroll.
                DragHandler {
                    objectName: "calendarDragHandler"
                    target: null
                    dragThreshold: 5
                    grabPermissions: PointerHandler.CanTakeOverFromItems
                                     | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                    onCentroidChanged: if (active) calendar.dragMoved(centroid.position.x, centroid.position.y)
                    onActiveChanged: {
                        if (active)
                            calendar.dragBegan(centroid.pressPosition.x, centroid.pressPosition.y)
                        else
                            calendar.dragEnded()
                    }
                }
            }
        }

        Column {
            id: quick
            y: 2 * (periodHeight.height + Theme.mediumSpacing)
            spacing: Theme.mediumSpacing
            readonly property real buttonWidth: Math.max(quickToday.implicitWidth, quickWeek.implicitWidth, quickMonth.implicitWidth)
            HistoryPeriodToggle { id: periodHeight; visible: false; text: "0" }
            HistoryPeriodToggle {
                id: quickToday
                objectName: "quickToday"
                width: quick.buttonWidth
                medium: false
                text: qsTr("Today")
                checked: calendar.todaySelected
                onTapped: calendar.selectToday()
            }
            HistoryPeriodToggle {
                id: quickWeek
                objectName: "quickCurrentWeek"
                width: quick.buttonWidth
                medium: false
                text: qsTr("Current Week")
                checked: calendar.currentWeekSelected
                onTapped: calendar.selectCurrentWeek()
            }
            HistoryPeriodToggle {
                id: quickMonth
                objectName: "quickCurrentMonth"
                width: quick.buttonWidth
                medium: false
                text: qsTr("Current Month")
                checked: calendar.currentMonthSelected
                onTapped: calendar.selectCurrentMonth()
            }
        }
    }
}
