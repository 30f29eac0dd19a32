import QtQuick
import Quorva

// Hosts the record editor for one record: passes its settings down, carries out its delete
// through the owner's deleteAction, and reports back what the editor does.
Item {
    id: host
    property var record: ({})
    property bool compact: false
    property bool startInEditMode: false
    property bool alwaysEditing: false
    // Whether its tag field takes the keys when the editor appears (see TagSelector).
    property bool tagFocusOnAppearing: true
    readonly property Item editor: loader.item
    // The editor holds something typed or picked that is not saved yet.
    readonly property bool hasUnsavedEdits: loader.item !== null && loader.item.hasUnsavedEdits === true

    // How the owner deletes or discards the record: a function of the record that returns the
    // command's CommandResult. The editor waits on that very result, so its answer arrives even
    // when the host has gone first (a discarded timer's row leaves with its timer); a failure
    // shows in the editor.
    property var deleteAction: null
    signal dismissEdit()
    signal recordUpdated(var record)
    signal timerAlert(string title, string message)

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        width: host.width
        // The editor takes its record and its actions as initial properties, so that it opens on
        // the record it is given.
        Component.onCompleted: setSource(EditorHosting.recordEditorUrl, {
            record: host.record,
            compact: host.compact,
            startInEditMode: host.startInEditMode,
            alwaysEditing: host.alwaysEditing,
            tagFocusOnAppearing: host.tagFocusOnAppearing,
            onDelete: function () { return host.deleteAction(host.record) },
            onDismissEdit: function () { host.dismissEdit() },
            onRecordUpdated: function (record) { host.recordUpdated(record) },
            onTimerAlert: function (alert) { host.timerAlert(alert.title, alert.message) }
        })
        onLoaded: {
            item.record = Qt.binding(() => host.record)
            item.compact = Qt.binding(() => host.compact)
            item.alwaysEditing = Qt.binding(() => host.alwaysEditing)
        }
    }
}
