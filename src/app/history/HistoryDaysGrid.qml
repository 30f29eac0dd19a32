import QtQuick
import Quorva

// The days of one month, newest first: the two-digit day number (when the history spans several
// days) beside the day's records.
Item {
    id: grid
    required property var days
    property bool showDay: true
    property Flickable flickable: null
    signal recordTapped(string recordId)

    height: column.height + 12

    Column {
        id: column
        x: 6
        y: 6
        width: grid.width - 12
        spacing: 8

        Repeater {
            model: grid.days
            Item {
                id: day
                required property var modelData
                objectName: "historyDay-" + modelData.label
                width: column.width
                height: Math.max(dayLabel.visible ? dayLabel.implicitHeight : 0, records.height)

                HistoryStickyLabel {
                    id: dayLabel
                    visible: grid.showDay
                    width: 56
                    rowHeight: records.height
                    flickable: grid.flickable
                    Text {
                        objectName: "historyDayLabel"
                        text: day.modelData.label
                        font.family: Theme.monospaceFamily
                        font.pixelSize: 44
                        color: Theme.brandOrangeMuted
                    }
                }

                Item {
                    id: records
                    x: grid.showDay ? dayLabel.width + 8 : 0
                    width: day.width - x
                    height: recordsGrid.height + 8
                    RecordsGrid {
                        id: recordsGrid
                        x: 4
                        y: 4
                        width: parent.width - 8
                        rowObjectName: "historyRecordRow"
                        model: HistoryRecordsModel { rows: day.modelData.records }
                        onRecordTapped: id => grid.recordTapped(id)
                    }
                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        radius: 4
                        border.width: 2
                        border.color: Qt.rgba(1, 0.58, 0, 0.5)
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 6
        border.width: 2
        border.color: Qt.rgba(0.2, 0.78, 0.35, 0.5)
    }
}
