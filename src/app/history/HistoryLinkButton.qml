import QtQuick
import QtQuick.Controls
import Quorva

// A text that acts as a link: underlined, no chrome of its own.
Label {
    id: link
    property color linkColor: Theme.accent
    signal clicked()

    font.pixelSize: Theme.subheadlineSize
    font.underline: true
    color: linkColor
    textFormat: Text.PlainText
    opacity: tap.pressed ? 0.6 : 1
    TapHandler {
        id: tap
        onTapped: link.clicked()
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
