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
    // The editor holds something typed or picked that is not saved yet.
    readonly property bool hasUnsavedEdits: loader.item !== null && loader.item.hasUnsavedEdits === true

    // How the owner deletes or discards the record: a function of the record that returns the
    // command's CommandResult. The editor waits on that very result, so its answer arrives even
    // when the host has gone first (a discarded timer's row leaves with its timer).
    property var deleteAction: null
    // The editor wants the record discarded; without a deleteAction, answer with
    // finishDelete(errorText or "").
    signal deleteRequested(var record)
    signal dismissEdit()
    signal recordUpdated(var record)
    signal timerAlert(string title, string message)

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    // The answer the editor waits for while the delete runs.
    property var pendingDelete: null

    // A failed delete keeps the editor as it is and shows the reason in it.
    function finishDelete(errorText) {
        if (pendingDelete) {
            EditorHosting.completeResult(pendingDelete, errorText)
            pendingDelete = null
            return
        }
        if (errorText === "" || !loader.item)
            return
        if (typeof loader.item.showDeleteError === "function")
            loader.item.showDeleteError(errorText)
        else if ("deleteError" in loader.item)
            loader.item.deleteError = errorText
    }

    // The module's editor takes its record and its actions as initial properties, so that it opens
    // on the record it is given.
    function editorProperties() {
        return {
            record: host.record,
            compact: host.compact,
            startInEditMode: host.startInEditMode,
            alwaysEditing: host.alwaysEditing,
            onDelete: function () {
                if (typeof host.deleteAction === "function")
                    return host.deleteAction(host.record)
                host.pendingDelete = EditorHosting.pendingResult()
                const waiting = host.pendingDelete
                host.deleteRequested(host.record)
                return waiting
            },
            onDismissEdit: function () { host.dismissEdit() },
            onRecordUpdated: function (record) { host.recordUpdated(record) },
            onTimerAlert: function (alert) { host.timerAlert(alert.title, alert.message) }
        }
    }

    // An editor given as a component asks by signal and takes a failure in finishDelete.
    function deleteFromStandIn() {
        if (typeof host.deleteAction !== "function") {
            host.deleteRequested(host.record)
            return
        }
        const result = host.deleteAction(host.record)
        result.finished.connect(error => { if (error !== "" && host) host.finishDelete(error) })
    }

    Loader {
        id: loader
        width: host.width
        sourceComponent: host.editorComponent
        Component.onCompleted: {
            if (!host.editorComponent && EditorHosting.recordEditorUrl.toString() !== "")
                setSource(EditorHosting.recordEditorUrl, host.editorProperties())
        }
        onLoaded: {
            item.record = Qt.binding(() => host.record)
            item.compact = Qt.binding(() => host.compact)
            if (host.editorComponent)
                item.startInEditMode = host.startInEditMode
            item.alwaysEditing = Qt.binding(() => host.alwaysEditing)
        }
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onDelete() { host.deleteFromStandIn() }
        function onDeleteRequested() { host.deleteFromStandIn() }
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
