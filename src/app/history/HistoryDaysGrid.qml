import QtQuick
import Quorva

// The days of one month, newest first: the two-digit day number (when the history spans several
// days) beside the day's records.
Item {
    id: grid
    required property var days
    property bool showDay: true
    property Flickable flickable: null
    // Announces viewportChanged whenever the visible part of the list may have moved.
    property Item viewport: null
    required property HistoryController controller
    signal recordTapped(string recordId)
    // Delete pressed on a row: the owner deletes the record.
    signal recordDeleteRequested(var record)
    // function(step): the keys leave the month past its first day's first row (step -1) or its last
    // day's last row (step 1); answers whether a row took them.
    property var passEdge: null

    // Moves the keys to the last row (step -1) or the first (step 1) of the day at `index`, which
    // is made and shown for it even before it scrolls into view; past the month's days the owner
    // carries on.
    function focusDay(index, step) {
        if (index < 0 || index >= dayItems.count)
            return typeof grid.passEdge === "function" && grid.passEdge(step) === true
        const target = dayItems.itemAt(index)
        target.shown = true
        target.onScreen = true
        const records = target.records()
        return records !== null && records.focusEdge(step)
    }
    // The month's first row (step 1) or its last (step -1) takes the keys.
    function focusEdge(step) {
        built = true
        onScreen = true
        return dayItems.count > 0 && focusDay(step > 0 ? 0 : dayItems.count - 1, step)
    }

    // A long range makes only the months that come near the visible part of the list; until then
    // a month makes no days at all and only holds its place. Its height is the one its days will
    // have, before and after they are made, so nothing below it moves when they are.
    property bool built: grid.flickable === null
    function dayHeight(recordsHeight) {
        return Math.max(grid.showDay ? dayNumberSize.implicitHeight : 0, recordsHeight + 2 * Theme.tightSpacing)
    }
    readonly property real plannedHeight: {
        let total = 0
        for (let i = 0; i < grid.days.length; ++i)
            total += dayHeight(grid.days[i].recordsHeight)
        return total + column.spacing * Math.max(0, grid.days.length - 1)
    }
    height: plannedHeight + 2 * Theme.smallSpacing

    // Whether the item, placed `top` pixels below the list's top, reaches into the part of the list
    // that lies from `above` pixels above its top to `below` pixels below it.
    function reaches(top, height, above, below) {
        return top < below && top + height > -above
    }
    // Days already made stay out of the scene while they are off screen, so that a frame (a
    // running duration moving on) walks only what can be seen.
    property bool onScreen: true
    // Near the visible part: the days are made, and make their rows, ahead of coming into view.
    property bool near: false
    function reveal() {
        const top = grid.mapToItem(grid.flickable, 0, 0).y
        onScreen = reaches(top, grid.height, 0, grid.flickable.height)
        near = reaches(top, grid.height, grid.flickable.height, 2 * grid.flickable.height)
        if (built || !near)
            return
        built = true
        // The new days look for themselves once they have been laid out.
        if (grid.viewport && typeof grid.viewport.relayout === "function")
            grid.viewport.relayout()
    }
    Connections {
        target: grid.flickable === null ? null : grid.viewport
        function onViewportChanged() { grid.reveal() }
    }

    Column {
        id: column
        x: Theme.smallSpacing
        y: Theme.smallSpacing
        width: grid.width - 2 * Theme.smallSpacing
        spacing: Theme.mediumSpacing
        visible: grid.onScreen

        // Keyed by day: a change of the records (a deletion, an undo, an edit) keeps the days and
        // their rows, with the keys on them, where they are.
        KeyedListModel {
            id: dayRowsModel
            keyRole: "key"
            roles: ["key", "label", "recordsHeight"]
            rows: grid.built ? grid.days : []
        }
        Repeater {
            id: dayItems
            model: dayRowsModel
            Item {
                id: day
                required property string key
                required property string label
                required property real recordsHeight
                required property int index
                // Built once it comes near the visible part of the list; until then it only holds
                // its place, at the height it will have.
                property bool shown: grid.flickable === null
                readonly property real boxHeight: recordsHeight + 2 * Theme.tightSpacing
                objectName: "historyDay-" + label
                width: column.width
                height: grid.dayHeight(recordsHeight)

                property bool onScreen: true
                // The part of the day on screen, in its own coordinates, while it is on screen.
                property real shownTop: -Infinity
                property real shownBottom: Infinity
                function reveal() {
                    const top = day.mapToItem(grid.flickable, 0, 0).y
                    onScreen = grid.reaches(top, day.height, 0, grid.flickable.height)
                    if (onScreen) {
                        shownTop = -top
                        shownBottom = grid.flickable.height - top
                    }
                    if (!shown && grid.reaches(top, day.height, grid.flickable.height, 2 * grid.flickable.height))
                        shown = true
                }
                // The days of a month far off screen are out of the scene with it and need not look.
                Connections {
                    target: grid.flickable !== null && grid.near ? grid.viewport : null
                    function onViewportChanged() { day.reveal() }
                }
                Connections {
                    target: grid.flickable !== null ? grid : null
                    function onNearChanged() { if (grid.near) day.reveal() }
                }

                function records() {
                    return dayContent.item ? dayContent.item.recordsGrid : null
                }

                Loader {
                    id: dayContent
                    anchors.fill: parent
                    active: day.shown
                    visible: day.onScreen
                    sourceComponent: Item {
                        readonly property alias recordsGrid: recordsGrid
                        HistoryStickyLabel {
                            id: dayLabel
                            visible: grid.showDay
                            width: Theme.dayLabelWidth
                            rowHeight: records.height
                            flickable: grid.flickable
                            Text {
                                objectName: "historyDayLabel"
                                text: day.label
                                font: dayNumberSize.font
                                color: Theme.brandOrangeMuted
                            }
                        }

                        Item {
                            id: records
                            x: grid.showDay ? dayLabel.width + Theme.mediumSpacing : 0
                            width: day.width - x
                            height: day.boxHeight
                            RecordsGrid {
                                id: recordsGrid
                                x: Theme.tightSpacing
                                y: Theme.tightSpacing
                                width: parent.width - 2 * Theme.tightSpacing
                                rowObjectName: "historyRecordRow"
                                shownTop: day.shownTop - records.y - y
                                shownBottom: day.shownBottom - records.y - y
                                model: HistoryRecordsModel {
                                    // Read again on every change of the records or tags, also
                                    // when the day keeps its place and height.
                                    rows: {
                                        grid.controller.rowsRevision
                                        return grid.controller.dayRows(day.key)
                                    }
                                }
                                onRecordTapped: id => grid.recordTapped(id)
                                onRecordDeleteRequested: record => grid.recordDeleteRequested(record)
                                passEdge: step => grid.focusDay(day.index + step, step)
                            }
                            Rectangle {
                                anchors.fill: parent
                                color: "transparent"
                                radius: Theme.smallRadius
                                border.width: Theme.outlineWidth
                                border.color: Theme.dayOutline
                            }
                        }
                    }
                }
            }
        }
    }
    // Measures the day numbers, so that a day not yet built already has its height.
    Text {
        id: dayNumberSize
        visible: false
        text: "00"
        font.family: Theme.monospaceFamily
        font.pixelSize: Theme.historyNumeralSize
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: Theme.mediumRadius
        border.width: Theme.outlineWidth
        border.color: Theme.monthOutline
    }
}
