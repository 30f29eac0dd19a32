import QtQuick
import QtQuick.Controls
import Quorva

// The mini window's whole content: the running timers with live durations, one of them open in an
// editor on request, error toasts, and a round button that starts an untagged timer.
Item {
    id: root
    objectName: "miniTimerView"
    property Component editorComponent: null
    // The record open in the editor (its JSON); empty while the list is shown.
    property string editingRecordId: ""
    property var editingRecord: null

    // The window around the view closes itself on this.
    signal closeRequested()

    implicitWidth: 360
    // Every row at its full height; a window capped below that scrolls the rows (and only them), so
    // the header and the start button stay in view.
    implicitHeight: fixedHeight + timerList.naturalHeight
    readonly property real fixedHeight: header.height + (toasts.visible ? toasts.height : 0) + editorSlot.height
                                        + (emptyText.visible ? emptyText.height : 0) + startArea.height

    function editRecord(recordId, record) {
        editingRecord = record
        editingRecordId = recordId
    }
    // The last record stays in `editingRecord` so that the closing editor never sees it vanish.
    function leaveEditor() { editingRecordId = "" }

    // Discards the edited timer; the editor goes on success and shows the reason otherwise. The
    // editor waits on the command itself, whose answer may arrive after the editor has gone (its
    // timer left the list first).
    function discard(record) {
        const result = App.commands.softDeleteRecord(record)
        result.finished.connect(error => { if (error === "") root.leaveEditor() })
        return result
    }

    Component.onCompleted: App.commands.loadData()

    RunningTimersModel {
        id: timers
        // The editor closes when its record stops running, wherever it was stopped.
        onCountChanged: if (root.editingRecordId !== "" && !contains(root.editingRecordId)) root.leaveEditor()
        onRowsRemoved: if (root.editingRecordId !== "" && !contains(root.editingRecordId)) root.leaveEditor()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.groupedBackground
    }

    Column {
        id: content
        objectName: "miniTimerWindow"
        width: 360
        spacing: 0

        Item {
            id: header
            width: parent.width
            height: 30
            Item {
                objectName: "miniBackButton"
                visible: root.editingRecordId !== ""
                x: 10
                width: back.width + 14
                height: parent.height
                Accessible.role: Accessible.Button
                Accessible.name: "Back"
                MainSymbol { anchors.verticalCenter: parent.verticalCenter; width: 10; height: 10; name: "chevron.backward"; color: Theme.secondaryText }
                Label {
                    id: back
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Back"
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                }
                TapHandler { onTapped: root.leaveEditor() }
            }
            Item {
                objectName: "miniCloseButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                width: 20
                height: parent.height
                Accessible.role: Accessible.Button
                Accessible.name: "Close pip"
                ToolTip.text: "Close pip"
                ToolTip.visible: closeHover.hovered
                ToolTip.delay: 600
                MainSymbol { anchors.centerIn: parent; width: 15; height: 15; name: "pip.exit"; color: Theme.secondaryText }
                HoverHandler { id: closeHover }
                TapHandler { onTapped: root.closeRequested() }
            }
        }

        ErrorToastContainer {
            id: toasts
            compact: true
            width: parent.width
            visible: count > 0
            bottomPadding: 4
        }

        Loader {
            id: editorSlot
            objectName: "miniEditor"
            active: root.editingRecordId !== ""
            width: parent.width
            height: active ? 460 : 0
            sourceComponent: Flickable {
                clip: true
                contentWidth: width
                contentHeight: host.height + 12
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                MainEditorHost {
                    id: host
                    x: 12
                    width: parent.width - 24
                    height: implicitHeight
                    editorComponent: root.editorComponent
                    record: root.editingRecord
                    alwaysEditing: true
                    deleteAction: record => root.discard(record)
                    onTimerAlert: (title, message) => alert.show(title, message)
                }
            }
        }

        Label {
            id: emptyText
            objectName: "miniEmptyText"
            visible: root.editingRecordId === "" && timers.count === 0
            width: parent.width
            topPadding: 12
            bottomPadding: 12
            horizontalAlignment: Text.AlignHCenter
            text: "No running timers"
            font.pixelSize: Theme.calloutSize
            color: Theme.secondaryText
        }
        Flickable {
            id: timerList
            objectName: "miniTimerList"
            readonly property bool shown: root.editingRecordId === "" && timers.count > 0
            readonly property real naturalHeight: shown ? rows.height : 0
            visible: shown
            width: parent.width
            height: Math.min(naturalHeight, Math.max(0, root.height - root.fixedHeight))
            contentWidth: width
            contentHeight: rows.height
            // Only a list longer than the window scrolls; a short one leaves every press to its rows.
            interactive: contentHeight > height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Column {
                id: rows
                width: parent.width
                topPadding: 4
                bottomPadding: 4
                Repeater {
                    model: timers
                    MiniTimerRow {
                        x: 12
                        width: 360 - 24
                        onEdit: root.editRecord(recordId, record)
                        onTimerAlert: (title, message) => alert.show(title, message)
                    }
                }
            }
        }
        Item {
            id: startArea
            visible: root.editingRecordId === ""
            width: parent.width
            height: visible ? 44 + 16 : 0
            StopwatchButton {
                objectName: "miniPlayButton"
                diameter: 44
                shadowRadius: 3
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                enabled: App.storageSetup.hasSelectedLocation
                onClicked: App.commands.startTimer("", "")
            }
        }
    }

    Alert { id: alert; objectName: "timerAlert" }
}
