import QtQuick

// A text turned a quarter turn counter-clockwise, reading from bottom to top, in a frame as wide
// as its line and as tall as the text is long.
Item {
    id: vertical
    property alias text: label.text
    property alias font: label.font
    property alias color: label.color

    implicitWidth: label.implicitHeight
    implicitHeight: label.implicitWidth

    Text {
        id: label
        anchors.centerIn: parent
        rotation: -90
        textFormat: Text.PlainText
    }
}
