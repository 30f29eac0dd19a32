import QtQuick
import Quorva

// The records of a day in the given order, every row built at once; a tap names the record to edit.
Column {
    id: grid
    property alias model: rows.model
    // The rows' name for lookups; the history names its rows apart from today's.
    property string rowObjectName: "recordRow"
    signal recordTapped(string recordId)

    Repeater {
        id: rows
        RecordRow {
            objectName: grid.rowObjectName
            width: grid.width
            onTapped: id => grid.recordTapped(id)
        }
    }
}
