import QtQuick
import QtQuick.Controls
import Quorva

// The default answer of a sheet, an alert or an editor, the one Return gives: ringed in the accent,
// its text in the accent, or in red for an answer that destroys. One look in every window.
//   DefaultButton { objectName: "saveButton"; text: "Save"; onClicked: ... }
Button {
    id: control
    property bool destructive: false
    highlighted: true
    palette.highlight: Theme.accent
    palette.buttonText: !enabled ? Theme.disabledText : (destructive ? Theme.destructive : Theme.accent)
}
