import QtQuick
import QtQuick.Controls
import Quorva

// One running timer in the mini window: its tag, a duration that counts every second, and buttons
// that drop or stop it. A tap on the rest opens it in the mini window's editor.
Item {
    id: row
    objectName: "miniTimerRowItem"
    required property string recordId
    required property var record
    required property double startMs
    required property bool hasTag
    required property string tagName
    required property string tagColor
    signal edit()
    signal timerAlert(string title, string message)

    implicitHeight: Theme.miniRowHeight

    Item {
        id: editButton
        objectName: "miniTimerRow"
        anchors.left: parent.left
        anchors.right: drop.left
        anchors.rightMargin: Theme.mediumSpacing
        height: parent.height
        Accessible.role: Accessible.Button
        Accessible.name: "Edit timer"
        Rectangle {
            id: dot
            width: Theme.miniTagDotSize
            height: Theme.miniTagDotSize
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            color: row.hasTag ? row.tagColor : Theme.untaggedDot
        }
        Label {
            anchors.left: dot.right
            anchors.leftMargin: Theme.mediumSpacing
            anchors.right: duration.left
            anchors.rightMargin: Theme.mediumSpacing
            anchors.verticalCenter: parent.verticalCenter
            text: row.hasTag ? row.tagName : "No tag"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.calloutSize
            color: row.hasTag ? Theme.primaryText : Theme.secondaryText
        }
        // Only this text follows the clock, and only while the mini window is on screen: it is
        // made hidden at start, and most of the time stays so while the main window shows.
        Label {
            id: duration
            objectName: "miniTimerDuration"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.Window.visibility === Window.Hidden ? "" : ElapsedTimerText.text(row.startMs, Clock.nowMs)
            textFormat: Text.PlainText
            font.family: Theme.monospaceFamily
            font.pixelSize: Theme.calloutSize
            color: Theme.accent
        }
        TapHandler { onTapped: row.edit() }
    }
    Item {
        id: drop
        objectName: "miniDropButton"
        anchors.right: stop.left
        anchors.rightMargin: Theme.mediumSpacing
        width: Theme.miniRowButtonWidth
        height: parent.height
        Accessible.role: Accessible.Button
        Accessible.name: "Drop timer"
        ToolTip.text: "Drop timer without saving"
        ToolTip.visible: dropHover.hovered
        ToolTip.delay: Theme.toolTipDelay
        MainSymbol { anchors.centerIn: parent; width: Theme.miniDropSymbolSize; height: Theme.miniDropSymbolSize; name: "xmark.circle"; color: Theme.secondaryText }
        HoverHandler { id: dropHover }
        TapHandler {
            onTapped: {
                const result = App.commands.softDeleteRecord(row.record)
                result.finished.connect(error => { if (error !== "") MainCommands.reportError(error) })
            }
        }
    }
    Item {
        id: stop
        objectName: "miniStopButton"
        anchors.right: parent.right
        width: Theme.miniRowButtonWidth
        height: parent.height
        Accessible.role: Accessible.Button
        Accessible.name: "Stop timer"
        MainSymbol { anchors.centerIn: parent; width: Theme.miniStopSymbolSize; height: Theme.miniStopSymbolSize; name: "stop.circle.fill"; color: Theme.accent }
        TapHandler {
            onTapped: {
                const result = App.commands.stopTimer(row.recordId)
                result.finished.connect(error => { if (error !== "") row.timerAlert("Stop Error", error) })
            }
        }
    }
}
