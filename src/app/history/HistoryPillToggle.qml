import QtQuick
import Quorva

// The capsule switch of the history header: filled with the accent colour while on, outlined
// while off; it shrinks a little while pressed.
Rectangle {
    id: pill
    property bool checked: false
    property string symbol: "calendar"
    signal toggled()

    implicitWidth: Theme.calendarToggleWidth
    implicitHeight: Theme.calendarToggleHeight
    radius: height / 2
    color: checked ? Theme.accent : "transparent"
    border.color: Theme.accent
    border.width: Theme.chipBorderWidth
    scale: tap.pressed ? Theme.pressedScale : 1
    opacity: tap.pressed ? Theme.pressedOpacity : 1
    Behavior on scale { NumberAnimation { duration: Theme.pressDuration; easing.type: Easing.InOutQuad } }

    HistorySymbol {
        anchors.centerIn: parent
        width: Theme.symbolSize
        height: Theme.symbolSize
        name: pill.symbol
        color: pill.checked ? Theme.accentText : Theme.accent
    }
    TapHandler {
        id: tap
        onTapped: pill.toggled()
    }
}
