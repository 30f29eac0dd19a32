import QtQuick
import QtQuick.Controls
import Quorva

// The small caps title over a card of the main list, with an optional trailing text.
Item {
    id: header
    property string title
    property string trailingText
    property alias trailingObjectName: trailing.objectName
    implicitHeight: 30
    Label {
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        text: header.title.toUpperCase()
        font.pixelSize: Theme.captionSize + 1
        font.letterSpacing: 0.4
        color: Theme.secondaryText
    }
    Label {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        text: header.trailingText
        font.pixelSize: Theme.captionSize
        color: Theme.secondaryText
    }
}
