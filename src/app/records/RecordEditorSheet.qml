import QtQuick
import QtQuick.Controls
import Quorva

// One finished record in the editor, in a sheet as tall as its content but never taller than the
// window (the rest scrolls), and between 640 and 800 pt wide within the window's width.
Sheet {
    id: sheet
    objectName: "recordEditorSheet"
    property var record: ({})
    // The measured height of the inset editor; 200 until the editor reports its own.
    property real measuredHeight: 200
    readonly property var widthBounds: RecordEditorSheetSize.widthBounds(parent ? parent.width : 0)
    // How the owner deletes the record: a function of the record that returns the command's
    // CommandResult, which the editor waits on.
    property var deleteAction: null
    signal dismissEdit()
    signal recordUpdated(var record)

    // Return saves, the editor's default answer, from any field that leaves it unanswered.
    returnConfirms: true
    confirmEnabled: host.editor !== null && host.editor.controller !== undefined && host.editor.controller.canSave === true
    onConfirmed: host.editor.controller.save()

    // A press outside closes the sheet only while nothing typed would be lost with it; Escape and
    // Cancel are the deliberate ways out.
    closesOnPressOutside: !host.hasUnsavedEdits
    width: RecordEditorSheetSize.fittedWidth(host.implicitWidth + 2 * Theme.sheetPadding, widthBounds.minWidth, widthBounds.maxWidth)
    height: RecordEditorSheetSize.fittedHeight(measuredHeight, parent ? parent.height : 0)
    contentPadding: 0
    // The editor's fields are drawn for a card.
    groundColor: Theme.cardBackground

    Flickable {
        objectName: "recordEditorSheetScroll"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: sheet.measuredHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        MainEditorHost {
            id: host
            x: Theme.sheetPadding
            y: Theme.sheetPadding
            width: sheet.width - 2 * Theme.sheetPadding
            record: sheet.record
            startInEditMode: true
            onImplicitHeightChanged: if (implicitHeight > 0) sheet.measuredHeight = implicitHeight + 2 * Theme.sheetPadding
            deleteAction: sheet.deleteAction
            onDismissEdit: sheet.dismissEdit()
            onRecordUpdated: record => sheet.recordUpdated(record)
        }
    }
    Rectangle {
        // The drag indicator.
        parent: sheet.background
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        width: 36
        height: 5
        radius: 2.5
        color: Theme.separator
    }
}
