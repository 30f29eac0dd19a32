import QtQuick
import Quorva

// A label at the top of its row that slides down with the scrolling so that it stays in view
// below the window's top, without ever leaving its row. Its own frame stays where the row puts
// it; only its content moves.
Item {
    id: sticky
    // How far the label may travel: the height of its row.
    property real rowHeight: 0
    // The scrolling view whose movement moves the row.
    property Flickable flickable: null
    property real offset: 0
    readonly property real labelHeight: holder.childrenRect.height
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: labelHeight

    function updateOffset() {
        if (!visible || !Window.window)
            return
        const cellY = sticky.mapToItem(null, 0, 0).y
        sticky.offset = HistoryLayout.stickyOffset(sticky.offset, cellY, sticky.rowHeight, sticky.labelHeight)
    }

    Connections {
        target: sticky.flickable
        function onContentYChanged() { sticky.updateOffset() }
        function onHeightChanged() { sticky.updateOffset() }
        // Rows laid out anew (a first layout, the calendar opening above) change the content's
        // height and move this label without any scrolling.
        function onContentHeightChanged() { sticky.updateOffset() }
    }
    onYChanged: updateOffset()
    // A row back on screen may have scrolled on while it was out of the scene.
    onVisibleChanged: updateOffset()
    Component.onCompleted: updateOffset()

    Item {
        id: holder
        objectName: "stickyContent"
        width: sticky.width
        height: sticky.labelHeight
        y: sticky.offset
    }
}
