import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// A modal sheet centred over its window (a Controls Popup, so tests find the items inside it). Its
// children stack in a column under the optional title; Escape closes it unless `dismissable` is off.
//   Sheet {
//       id: newTagSheet; objectName: "newTagSheet"; title: "New Tag"
//       TextField { objectName: "tagNameField"; Layout.fillWidth: true }
//   }
//   ... newTagSheet.open()
Popup {
    id: sheet
    property string title
    property real preferredWidth: 460
    property bool dismissable: true
    default property alias content: column.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(preferredWidth, parent.width - 2 * Theme.spacing) : preferredWidth
    height: parent ? Math.min(implicitHeight, parent.height - 2 * Theme.spacing) : implicitHeight
    modal: true
    dim: true
    focus: true
    padding: Theme.sheetPadding
    closePolicy: dismissable ? Popup.CloseOnEscape : Popup.NoAutoClose
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize

    Overlay.modal: Rectangle { color: Theme.dimBackground }
    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.cardBackground
        border.color: Theme.separator
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }

    contentItem: ColumnLayout {
        id: column
        spacing: Theme.spacing

        Label {
            visible: sheet.title.length > 0
            text: sheet.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headlineSize
            font.bold: true
            color: Theme.primaryText
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
    }
}
