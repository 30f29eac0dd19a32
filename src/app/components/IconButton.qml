import QtQuick
import QtQuick.Controls
import Quorva

// A flat button showing one symbol, with a tool tip; used in toolbars and on cards.
//   IconButton { objectName: "settingsButton"; symbol: "gear"; toolTip: "Settings"; onClicked: ... }
ToolButton {
    id: control
    property string symbol
    property color tint: Theme.primaryText
    property string toolTip
    property int iconSize: Theme.iconSize

    implicitWidth: Theme.controlHeight
    implicitHeight: Theme.controlHeight
    padding: 0
    focusPolicy: Qt.NoFocus
    display: AbstractButton.IconOnly
    Accessible.name: toolTip

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            symbol: control.symbol
            tint: control.tint
            size: control.iconSize
            opacity: control.enabled ? 1.0 : Theme.disabledSymbolOpacity
        }
    }
    background: Rectangle {
        radius: Theme.cornerRadius
        color: control.down ? Theme.pressedFill : (control.hovered ? Theme.secondaryFill : "transparent")
    }

    ToolTip.visible: hovered && toolTip.length > 0
    ToolTip.text: toolTip
    ToolTip.delay: Theme.toolTipDelay
}
