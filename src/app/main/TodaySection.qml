import QtQuick
import QtQuick.Controls
import Quorva

// Today's finished records, newest first, under the day's total; a tapped record opens in the
// editor sheet, which closes when editing ends or the record leaves today's list.
Column {
    id: section
    objectName: "todaySection"
    property string editingRecordId: ""
    // The newest copy of the record being edited; none once it has left the finished records.
    property var editingRecord: null
    readonly property alias model: records
    // function(step): Up from the first row (step -1) or Down from the last (step 1) carries the
    // keys on to the rows around the section; see RecordsGrid.
    property var passEdge: null
    spacing: 0

    // The first row (step 1) or the last (step -1) takes the keys, if there is one.
    function focusEdge(step) {
        return records.count > 0 && grid.focusEdge(step)
    }

    function refreshEditingRecord() {
        const found = editingRecordId === "" ? {} : records.recordJson(editingRecordId)
        editingRecord = Object.keys(found).length > 0 ? found : null
    }
    onEditingRecordIdChanged: {
        if (editingRecordId !== "")
            editedRecordId = editingRecordId
        refreshEditingRecord()
    }

    TodayRecordsModel {
        id: records
        onRowsRemoved: section.refreshEditingRecord()
        onRowsInserted: section.refreshEditingRecord()
        onDataChanged: section.refreshEditingRecord()
    }

    // A record deleted from its editor (once the sheet has closed) or with Delete on its row, and
    // where its row was in the section: the keys go to the row nearest there.
    signal recordLeaving(string recordId, real y)
    // The editor of a record has closed otherwise: the keys go to its row, at `y` in the section.
    signal editorLeft(string recordId, real y)
    property var deleting: null
    // The record the editor was last opened on.
    property string editedRecordId: ""
    function deleteFromEditor(record) {
        const row = grid.rowOf(record.id)
        deleting = { recordId: record.id, y: row ? row.mapToItem(section, 0, 0).y : 0 }
        return App.commands.softDeleteRecord(record)
    }
    // Delete on a row: the keys, which were on it, go to the nearest row that remains.
    function deleteFromRow(record) {
        const row = grid.rowOf(record.id)
        const y = row ? row.mapToItem(section, 0, 0).y : 0
        App.commands.softDeleteRecord(record)
        recordLeaving(record.id, y)
    }
    function editorClosed() {
        const deleted = deleting
        deleting = null
        if (deleted && Object.keys(records.recordJson(deleted.recordId)).length === 0) {
            recordLeaving(deleted.recordId, deleted.y)
        } else if (editedRecordId !== "") {
            const row = grid.rowOf(editedRecordId)
            editorLeft(editedRecordId, row ? row.mapToItem(section, 0, 0).y : 0)
        }
    }

    MainSectionHeader {
        width: section.width
        title: "Today"
        trailingText: records.totalText
        trailingObjectName: "todayTotal"
    }
    Rectangle {
        x: Theme.pageMargin
        width: section.width - 2 * Theme.pageMargin
        height: (records.count === 0 ? empty.height : grid.height) + 2 * Theme.cardVerticalPadding
        radius: Theme.cardRadius
        color: Theme.cardBackground
        Label {
            id: empty
            objectName: "todayEmpty"
            visible: records.count === 0
            x: Theme.cardInset
            y: Theme.cardVerticalPadding
            height: Theme.listRowHeight
            verticalAlignment: Text.AlignVCenter
            text: "No records today"
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
        }
        RecordsGrid {
            id: grid
            visible: records.count > 0
            x: Theme.cardPadding
            y: Theme.cardVerticalPadding
            width: parent.width - 2 * Theme.cardPadding
            model: records
            onRecordTapped: id => section.editingRecordId = id
            onRecordDeleteRequested: record => section.deleteFromRow(record)
            passEdge: section.passEdge
        }
    }

    // The editor takes its record when it comes on screen, so each opening gets a sheet of its
    // own, made with the tapped record and kept until it has closed.
    property bool editorShown: false
    onEditingRecordChanged: {
        if (editingRecord !== null)
            editorShown = true
        else if (editorSlot.item)
            editorSlot.item.close()
    }

    Loader {
        id: editorSlot
        objectName: "todayEditorSlot"
        active: section.editorShown
        sourceComponent: RecordEditorSheet {
            record: section.editingRecord ? section.editingRecord : ({})
            visible: true
            onClosed: {
                if (section.editingRecordId !== "")
                    section.editingRecordId = ""
                section.editorClosed()
                Qt.callLater(() => section.editorShown = section.editingRecord !== null)
            }
            onDismissEdit: section.editingRecordId = ""
            onRecordUpdated: record => records.updateRecord(record)
            deleteAction: record => section.deleteFromEditor(record)
        }
    }
}
