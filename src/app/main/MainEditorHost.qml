import QtQuick
import Quorva

// Hosts the record editor for one record. The editor comes from `editorComponent` when one is
// given, else from the module's own editor; the host passes its settings down and reports back
// what the editor does.
Item {
    id: host
    property Component editorComponent: null
    property var record: ({})
    property bool compact: false
    property bool startInEditMode: false
    property bool alwaysEditing: false
    readonly property Item editor: loader.item
    readonly property Component moduleEditor: MainCommands.recordEditorUrl.toString() !== ""
                                              ? Qt.createComponent(MainCommands.recordEditorUrl) : null

    // The editor wants the record discarded; answer with finishDelete(errorText or "").
    signal deleteRequested(var record)
    signal dismissEdit()
    signal recordUpdated(var record)
    signal timerAlert(string title, string message)

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    // A failed delete keeps the editor as it is and shows the reason in it.
    function finishDelete(errorText) {
        if (errorText === "" || !loader.item)
            return
        if (typeof loader.item.showDeleteError === "function")
            loader.item.showDeleteError(errorText)
        else if ("deleteError" in loader.item)
            loader.item.deleteError = errorText
    }

    Loader {
        id: loader
        width: host.width
        sourceComponent: host.editorComponent ? host.editorComponent : host.moduleEditor
        onLoaded: {
            item.record = Qt.binding(() => host.record)
            item.compact = Qt.binding(() => host.compact)
            item.startInEditMode = host.startInEditMode
            item.alwaysEditing = Qt.binding(() => host.alwaysEditing)
        }
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onDelete() { host.deleteRequested(host.record) }
        function onDeleteRequested() { host.deleteRequested(host.record) }
        function onDismissEdit() { host.dismissEdit() }
        function onRecordUpdated(record) { host.recordUpdated(record) }
        function onTimerAlert(first, second) {
            if (first !== null && typeof first === "object")
                host.timerAlert(first.title, first.message)
            else
                host.timerAlert(first, second === undefined ? "" : second)
        }
    }
}
