import QtQuick
import Quorva

// The capsule switch of the history header: filled with the accent colour while on, outlined
// while off; it shrinks a little while pressed.
Rectangle {
    id: pill
    property bool checked: false
    property string symbol: "calendar"
    signal toggled()

    implicitWidth: 24 + 16
    implicitHeight: 14 + 12
    radius: height / 2
    color: checked ? Theme.accent : "transparent"
    border.color: Theme.accent
    border.width: 1.5
    scale: tap.pressed ? 0.95 : 1
    opacity: tap.pressed ? 0.8 : 1
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }

    HistorySymbol {
        anchors.centerIn: parent
        width: 15
        height: 15
        name: pill.symbol
        color: pill.checked ? Theme.accentText : Theme.accent
    }
    TapHandler {
        id: tap
        onTapped: pill.toggled()
    }
}
