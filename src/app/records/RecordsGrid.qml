import QtQuick
import Quorva

// The records of a day in the given order, every row built at once; a tap names the record to edit.
Column {
    id: grid
    property alias model: rows.model
    // The rows' name for lookups; the history names its rows apart from today's.
    property string rowObjectName: "recordRow"
    signal recordTapped(string recordId)
    // The part of the grid on screen, in its own coordinates: the rows outside it leave the scene.
    // Everything shows unless a scrolling list sets it.
    property real shownTop: -Infinity
    property real shownBottom: Infinity

    Repeater {
        id: rows
        RecordRow {
            objectName: grid.rowObjectName
            width: grid.width
            inView: y + height > grid.shownTop && y < grid.shownBottom
            onTapped: id => grid.recordTapped(id)
        }
    }
}
