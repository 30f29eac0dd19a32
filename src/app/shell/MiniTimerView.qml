import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// Interim content of the mini-timer window until the timer views replace this file: the running
// timers with their live durations, a start button and the close control.
Item {
    id: mini
    objectName: "miniTimerView"
    implicitHeight: column.implicitHeight + 2 * Theme.spacing

    TodayOverview { id: overview }

    Component.onCompleted: App.commands.loadData()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacing
        spacing: Theme.smallSpacing

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: overview.running.count === 1 ? "1 timer running"
                                                   : overview.running.count + " timers running"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnoteSize
                font.weight: Font.Medium
                color: Theme.secondaryText
                Layout.fillWidth: true
            }
            IconButton {
                objectName: "miniPlayButton"
                symbol: "play.fill"
                tint: Theme.accent
                toolTip: "Start Timer"
                onClicked: App.commands.startTimer("", "")
            }
            IconButton {
                objectName: "miniCloseButton"
                symbol: "xmark"
                tint: Theme.secondaryText
                toolTip: "Close"
                onClicked: App.miniWindow.toggle()
            }
        }

        Repeater {
            model: overview.running
            delegate: Item {
                id: timerRow
                required property string recordId
                required property string title
                required property string color
                required property var start
                objectName: "miniTimerRow"
                Layout.fillWidth: true
                implicitHeight: 40

                Rectangle {
                    anchors.fill: parent
                    radius: Theme.cornerRadius
                    color: Theme.cardBackground
                    border.color: Theme.separator
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacing
                    anchors.rightMargin: Theme.smallSpacing
                    spacing: Theme.smallSpacing
                    Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        color: timerRow.color.length > 0 ? Colors.fromHex(timerRow.color) : Theme.tertiaryText
                    }
                    Label {
                        text: timerRow.title
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.bodySize
                        color: Theme.primaryText
                    }
                    Label {
                        text: Durations.timer(timerRow.start, Clock.now)
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.monospacedDigitsSize
                        color: Theme.running
                    }
                    IconButton {
                        objectName: "miniStopButton"
                        symbol: "stop.fill"
                        tint: Theme.destructive
                        iconSize: 12
                        toolTip: "Stop"
                        onClicked: App.commands.stopTimer(timerRow.recordId)
                    }
                }
            }
        }

        Label {
            visible: overview.running.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: "No timers running"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.tertiaryText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }
}
