import QtQuick
import QtQuick.Controls
import Quorva

// The small caps title over a card of the main list, with an optional trailing text.
Item {
    id: header
    property string title
    property string trailingText
    property alias trailingObjectName: trailing.objectName
    implicitHeight: Theme.sectionHeaderHeight
    Label {
        x: Theme.pageMargin
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.smallSpacing
        text: header.title.toUpperCase()
        font.pixelSize: Theme.footnoteSize
        font.letterSpacing: Theme.sectionHeaderLetterSpacing
        color: Theme.secondaryText
    }
    Label {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: Theme.pageMargin
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.smallSpacing
        text: header.trailingText
        font.pixelSize: Theme.captionSize
        color: Theme.secondaryText
    }
}
