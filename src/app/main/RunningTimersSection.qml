import QtQuick
import Quorva

// Every running timer in an editor that is always open. Rows are keyed by record, so an editor
// keeps its state while other timers start or stop. Nothing at all while no timer runs.
Column {
    id: section
    objectName: "runningSection"
    property Component editorComponent: null
    signal timerAlert(string title, string message)
    visible: timers.count > 0
    spacing: 0

    RunningTimersModel { id: timers }

    // On success the row goes with its timer, possibly before the answer arrives.
    function discard(record, host) {
        const result = App.commands.softDeleteRecord(record)
        result.finished.connect(error => { if (error !== "" && host) host.finishDelete(error) })
    }

    MainSectionHeader { width: section.width; title: "Running" }
    Repeater {
        model: timers
        delegate: Item {
            id: entry
            required property string recordId
            required property var record
            required property int index
            objectName: "runningTimerRow"
            readonly property Item editor: host.editor
            width: section.width
            height: host.height + 16 + (index < timers.count - 1 ? 8 : 0)
            Rectangle {
                x: 16
                width: parent.width - 32
                height: host.height + 16
                radius: Theme.cardRadius
                color: Theme.cardBackground
            }
            MainEditorHost {
                id: host
                x: 28
                y: 8
                width: parent.width - 56
                height: implicitHeight
                editorComponent: section.editorComponent
                record: entry.record
                alwaysEditing: true
                onDeleteRequested: record => section.discard(record, host)
                onTimerAlert: (title, message) => section.timerAlert(title, message)
            }
        }
    }
}
