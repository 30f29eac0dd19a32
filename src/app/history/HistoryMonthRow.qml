import QtQuick
import Quorva

// One month of the history: its name as a large vertical label at the left (when the history
// spans more than the current month) and the month's days to its right, each day with its number
// and its records. Both labels stay in view while their row scrolls past the window's top.
Item {
    id: row
    objectName: "historyMonthRow"
    required property var month
    property bool showPeriod: true
    property bool showDay: true
    property Flickable flickable: null
    property Item viewport: null
    required property HistoryController controller
    signal recordTapped(string recordId)
    // Delete pressed on a row: the owner deletes the record.
    signal recordDeleteRequested(var record)
    // function(step): Up or Down carried past the month's first or last record.
    property var passEdge: null
    function focusEdge(step) { return days.focusEdge(step) }

    // A month of few records is shorter than its name written upwards: the row holds the whole name.
    implicitHeight: Math.max(days.height, showPeriod ? monthLabel.labelHeight : 0)

    HistoryStickyLabel {
        id: monthLabel
        objectName: "historyMonthLabel"
        visible: row.showPeriod
        width: Theme.monthLabelWidth
        rowHeight: days.height
        flickable: row.flickable
        HistoryVerticalText {
            objectName: "historyMonthLabelText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: row.month.label
            font.family: Theme.monospaceFamily
            font.pixelSize: Theme.historyNumeralSize
            color: Theme.brandOrangeMuted
        }
    }

    HistoryDaysGrid {
        id: days
        x: row.showPeriod ? monthLabel.width + Theme.mediumSpacing : 0
        width: row.width - x
        days: row.month.days
        showDay: row.showDay
        flickable: row.flickable
        viewport: row.viewport
        controller: row.controller
        onRecordTapped: id => row.recordTapped(id)
        onRecordDeleteRequested: record => row.recordDeleteRequested(record)
        passEdge: row.passEdge
    }
}
