import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// A modal alert with a title, a message and one or two buttons (a Controls Dialog, not a native
// one). The buttons are named after the alert: "<objectName>Confirm" and "<objectName>Cancel".
// Return (the default button) confirms, Escape cancels.
//   Alert {
//       id: deleteAlert; objectName: "deleteTagAlert"
//       title: "Delete Tag?"; message: "..."; confirmText: "Delete"; cancelText: "Cancel"
//       destructive: true
//       onAccepted: ...
//   }
//   ... deleteAlert.open()
Dialog {
    id: alert
    property string message
    property string confirmText: "OK"
    // No cancel button when empty.
    property string cancelText
    property bool destructive: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(360, parent.width - 2 * Theme.spacing) : 360
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: Theme.sheetPadding
    topPadding: Theme.spacing
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize

    Overlay.modal: Rectangle { color: Theme.dimBackground }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: alert.opened
        onActivated: alert.accept()
    }
    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.cardBackground
        border.color: Theme.separator
    }

    header: Label {
        text: alert.title
        visible: alert.title.length > 0
        topPadding: Theme.sheetPadding
        leftPadding: Theme.sheetPadding
        rightPadding: Theme.sheetPadding
        font.family: Theme.fontFamily
        font.pixelSize: Theme.headlineSize
        font.bold: true
        color: Theme.primaryText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    contentItem: Label {
        objectName: alert.objectName + "Message"
        text: alert.message
        visible: text.length > 0
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.secondaryText
    }

    footer: RowLayout {
        spacing: Theme.smallSpacing
        Item { Layout.preferredWidth: Theme.sheetPadding - Theme.smallSpacing }
        Button {
            objectName: alert.objectName + "Cancel"
            visible: alert.cancelText.length > 0
            text: alert.cancelText
            Layout.fillWidth: true
            Layout.bottomMargin: Theme.sheetPadding
            onClicked: alert.reject()
        }
        Button {
            objectName: alert.objectName + "Confirm"
            text: alert.confirmText
            highlighted: !alert.destructive
            Layout.fillWidth: true
            Layout.bottomMargin: Theme.sheetPadding
            palette.buttonText: alert.destructive ? Theme.destructive : Theme.accentText
            palette.highlight: Theme.accent
            onClicked: alert.accept()
        }
        Item { Layout.preferredWidth: Theme.sheetPadding - Theme.smallSpacing }
    }
}
