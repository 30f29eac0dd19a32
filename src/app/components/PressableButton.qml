import QtQuick
import QtQuick.Controls
import Quorva

// A button that shrinks to 95 % and fades to 80 % while pressed (eased over 0.1 s). It draws
// nothing else: give it a contentItem (or text and the default label), and a background if needed.
//   PressableButton { objectName: "todayButton"; text: "Today"; onClicked: ... }
AbstractButton {
    id: control
    property color textColor: Theme.accent

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: Theme.tightSpacing
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize

    scale: down ? Theme.pressedScale : 1.0
    opacity: (down ? Theme.pressedOpacity : 1.0) * (enabled ? 1.0 : Theme.disabledOpacity)
    Behavior on scale { NumberAnimation { duration: Theme.pressDuration; easing.type: Easing.InOutQuad } }
    Behavior on opacity { NumberAnimation { duration: Theme.pressDuration; easing.type: Easing.InOutQuad } }

    FocusRing {}

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
