import QtQuick
import Quorva

// A toggle that stands for a period of the calendar picker (the year, the month, a quick
// selection): white text on the accent colour while its period is selected, a faint tint
// otherwise. Tapping it always selects its period.
Rectangle {
    id: toggle
    property string text
    property bool checked: false
    property bool medium: true
    signal tapped()

    implicitWidth: label.implicitWidth + 2 * Theme.periodTogglePadding
    implicitHeight: label.implicitHeight + 2 * Theme.periodToggleVerticalPadding
    radius: Theme.pillRadius
    color: checked ? Theme.accent : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
    scale: tap.pressed ? Theme.pressedScale : 1
    opacity: tap.pressed ? Theme.pressedOpacity : 1

    Text {
        id: label
        anchors.centerIn: parent
        text: toggle.text
        font.pixelSize: toggle.medium ? Theme.footnoteSize : Theme.captionSize
        font.weight: toggle.medium ? Font.Medium : Font.Normal
        color: toggle.checked ? Theme.accentText : Theme.primaryText
    }
    TapHandler {
        id: tap
        onTapped: toggle.tapped()
    }
}
