import QtQuick
import QtQuick.Controls
import Quorva

// The main window's content: the running timers, today's records and the history in one scrolling
// column, the storage banner above, error and deletion toasts and the round start button over the
// bottom edge. The window around it owns the toolbar and the menus.
Item {
    id: root
    objectName: "contentView"

    // The record editor the running timers and the editor sheet use; the module's own by default.
    property Component editorComponent: null
    // The history section, placed under Today; the module's own unless another is given.
    property Component historyComponent: defaultHistory
    readonly property Item historySection: historySlot.item
    readonly property alias runningSection: running
    readonly property alias todaySection: today

    // The banner asks for the settings, where the unreadable files are listed.
    signal settingsRequested()
    // After a refresh has reloaded the data, the history reloads too.
    signal historyReloadRequested()
    // The history's share button: the frozen history for the report and export sheet.
    signal exportRequested(var snapshot)

    onHistoryReloadRequested: if (historySlot.item && historySlot.item.controller) historySlot.item.controller.reload()

    Component {
        id: defaultHistory
        HistorySection {
            editorComponent: root.editorComponent
            flickable: list
            onExportRequested: snapshot => root.exportRequested(snapshot)
        }
    }

    function refresh() {
        const result = App.commands.loadData()
        result.finished.connect(() => root.historyReloadRequested())
    }
    function openNewTimer() { newTimer.open() }
    // An untagged timer started by the user here (the round button, Ctrl+N): it takes the keys.
    function startTimerHere() { running.focusWhenStarted(App.commands.startTimer("", "")) }
    function showTimerAlert(title, message) { timerAlert.show(title, message) }

    Shortcut {
        objectName: "refreshShortcut"
        sequences: ["Ctrl+R", "F5"]
        onActivated: root.refresh()
    }

    Component.onCompleted: App.commands.loadData()

    Rectangle {
        anchors.fill: parent
        color: Theme.groupedBackground
    }

    StorageWarningState { id: storageWarnings }

    StorageWarningBanner {
        id: banner
        visible: storageWarnings.visible
        width: parent.width
        height: visible ? implicitHeight : 0
        title: storageWarnings.title
        subtitle: storageWarnings.subtitle
        onActivated: root.settingsRequested()
    }

    Flickable {
        id: list
        objectName: "mainList"
        anchors.top: banner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: list.width
            topPadding: 8
            // The last rows can scroll up past the round button.
            bottomPadding: 80
            spacing: 12

            RunningTimersSection {
                id: running
                width: column.width
                editorComponent: root.editorComponent
                onTimerAlert: (title, message) => root.showTimerAlert(title, message)
            }
            TodaySection {
                id: today
                width: column.width
                editorComponent: root.editorComponent
            }
            Loader {
                id: historySlot
                objectName: "historySlot"
                width: column.width
                active: root.historyComponent !== null
                sourceComponent: root.historyComponent
            }
        }
    }

    Column {
        id: toasts
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 8
        ErrorToastContainer {
            id: errors
            width: toasts.width
            bottomPadding: MainText.errorToastBottomPadding(deletions.count > 0)
        }
        DeletionToastContainer {
            id: deletions
            width: toasts.width
            visible: count > 0
        }
    }

    StopwatchButton {
        objectName: "floatingPlayButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        onClicked: root.startTimerHere()
    }

    NewTimerSheet {
        id: newTimer
        onStarting: running.startingHere()
        onStartFinished: error => running.startedHere(error)
    }
    MainAlert { id: timerAlert }
}
