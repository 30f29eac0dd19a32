import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// One always-editing record editor per running timer, as the main window's running section hosts
// them; a timer's editor goes when the timer stops or is discarded. Timer alerts of the editors are
// shown here.
ColumnLayout {
    id: section

    property var timerAlert: null

    objectName: "runningTimerEditors"
    spacing: 16

    RunningTimerRecords { id: timers }

    Repeater {
        model: timers
        delegate: Rectangle {
            id: card
            required property var model
            Layout.fillWidth: true
            implicitHeight: timerEditor.implicitHeight + 24
            radius: 10
            color: Theme.palette.base
            border.color: EditorTheme.fieldBorder

            RecordEditor {
                id: timerEditor
                objectName: "runningTimerEditor"
                anchors.fill: parent
                anchors.margins: 12
                record: card.model.record
                startInEditMode: false
                alwaysEditing: true
                onDelete: function() { return App.commands.softDeleteRecord(timerEditor.record) }
                onTimerAlert: function(alert) { section.timerAlert = alert }
            }
        }
    }

    TimerAlertDialog {
        alert: section.timerAlert
        onCleared: section.timerAlert = null
    }
}
