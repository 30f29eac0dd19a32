import QtQuick
import Quorva

// The records of a day in the given order, every row built at once; a tap names the record to edit.
Column {
    id: grid
    property alias model: rows.model
    signal recordTapped(string recordId)

    Repeater {
        id: rows
        RecordRow {
            width: grid.width
            onTapped: id => grid.recordTapped(id)
        }
    }
}
