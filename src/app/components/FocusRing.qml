import QtQuick
import Quorva

// The mark of keyboard focus: a ring just outside its control, shown while the control has focus
// from the keyboard (Tab), not after a click. For controls that draw their own background.
//   RoundButton { ...; FocusRing { radius: width / 2 } }
Rectangle {
    // A control: anything with visualFocus (an AbstractButton, a Control).
    property Item control: parent
    objectName: control ? control.objectName + "FocusRing" : ""
    anchors.fill: parent
    anchors.margins: -Theme.focusRingOffset
    radius: Theme.cornerRadius + Theme.focusRingOffset
    color: "transparent"
    border.width: Theme.focusRingWidth
    border.color: Theme.accent
    visible: control !== null && control.visualFocus === true
    z: 1
}
