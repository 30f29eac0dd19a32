import QtQuick
import QtQuick.Controls
import Quorva

// The mini window's whole content: the running timers with live durations, one of them open in an
// editor on request, error toasts, and a round button that starts an untagged timer.
Item {
    id: root
    objectName: "miniTimerView"
    // The record open in the editor (its JSON); empty while the list is shown.
    property string editingRecordId: ""
    property var editingRecord: null

    // The window around the view closes itself on this.
    signal closeRequested()

    implicitWidth: Theme.miniWindowWidth
    // Every row at its full height: the window around fits it. One capped below that (a screen too
    // low for all the timers) scrolls the rows, and only them, so the header and the start button
    // stay in view.
    implicitHeight: fixedHeight + timerList.naturalHeight
    readonly property real fixedHeight: header.height + (toasts.visible ? toasts.height : 0) + editorSlot.height
                                        + (emptyText.visible ? emptyText.height : 0) + startArea.height
    // The pointer is over the view: the window keeps the play button under it as the rows come
    // and go (it grows and shrinks at its top), so that a second click starts a second timer.
    readonly property bool pointerInside: hover.hovered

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

    HoverHandler { id: hover }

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
        width: Theme.miniWindowWidth
        spacing: 0

        Item {
            id: header
            width: parent.width
            height: Theme.miniHeaderHeight
            Item {
                objectName: "miniBackButton"
                visible: root.editingRecordId !== ""
                x: Theme.miniHeaderInset
                width: back.width + back.x
                height: parent.height
                Accessible.role: Accessible.Button
                Accessible.name: "Back"
                MainSymbol { anchors.verticalCenter: parent.verticalCenter; width: Theme.smallSymbolSize; height: Theme.smallSymbolSize; name: "chevron.backward"; color: Theme.secondaryText }
                Label {
                    id: back
                    x: Theme.smallSymbolSize + Theme.tightSpacing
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
                anchors.rightMargin: Theme.miniHeaderInset
                width: Theme.miniHeaderButtonWidth
                height: parent.height
                Accessible.role: Accessible.Button
                Accessible.name: "Close pip"
                ToolTip.text: "Close pip"
                ToolTip.visible: closeHover.hovered
                ToolTip.delay: Theme.toolTipDelay
                MainSymbol { anchors.centerIn: parent; width: Theme.symbolSize; height: Theme.symbolSize; name: "pip.exit"; color: Theme.secondaryText }
                HoverHandler { id: closeHover }
                TapHandler { onTapped: root.closeRequested() }
            }
        }

        ErrorToastContainer {
            id: toasts
            compact: true
            width: parent.width
            visible: count > 0
            bottomPadding: Theme.tightSpacing
        }

        Loader {
            id: editorSlot
            objectName: "miniEditor"
            active: root.editingRecordId !== ""
            width: parent.width
            height: active ? Theme.miniEditorHeight : 0
            sourceComponent: Flickable {
                clip: true
                contentWidth: width
                contentHeight: host.height + Theme.cardPadding
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                MainEditorHost {
                    id: host
                    x: Theme.cardPadding
                    width: parent.width - 2 * Theme.cardPadding
                    height: implicitHeight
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
            topPadding: Theme.spacing
            bottomPadding: Theme.spacing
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
            // The newest row, at the end, comes into sight.
            onContentHeightChanged: if (contentHeight > height) contentY = contentHeight - height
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
                topPadding: Theme.tightSpacing
                bottomPadding: Theme.tightSpacing
                Repeater {
                    model: timers
                    MiniTimerRow {
                        x: Theme.cardPadding
                        width: Theme.miniWindowWidth - 2 * Theme.cardPadding
                        onEdit: root.editRecord(recordId, record)
                        onTimerAlert: (title, message) => alert.show(title, message)
                    }
                }
            }
        }
    }

    // At the foot of the window, also of one taller than its rows: the play button stays where the
    // pointer is when the window grows or shrinks at its top.
    Item {
        id: startArea
        visible: root.editingRecordId === ""
        anchors.bottom: parent.bottom
        width: Theme.miniWindowWidth
        height: visible ? Theme.miniStartButtonSize + Theme.wideSpacing : 0
        StopwatchButton {
            objectName: "miniPlayButton"
            diameter: Theme.miniStartButtonSize
            shadowRadius: Theme.miniStartButtonShadow
            anchors.horizontalCenter: parent.horizontalCenter
            y: Theme.tightSpacing
            enabled: App.storageSetup.hasSelectedLocation
            onClicked: App.commands.startTimer("", "")
        }
    }

    Alert { id: alert; objectName: "timerAlert" }
}
