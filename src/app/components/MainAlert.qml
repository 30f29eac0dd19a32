import QtQuick
import QtQuick.Controls
import Quorva

// A small modal alert: a title, the reason, and "OK".
Popup {
    id: alert
    property string title
    property string message
    signal acknowledged()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(320, parent ? parent.width - 40 : 320)
    padding: 20
    onClosed: acknowledged()
    // "OK" on Return as well; Escape closes it too.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: alert.opened
        onActivated: alert.close()
    }

    function show(title, message) {
        alert.title = title
        alert.message = message
        open()
    }

    background: Rectangle { radius: 14; color: Theme.cardBackground; border.color: Theme.separator }
    contentItem: Column {
        spacing: 10
        Label {
            objectName: "alertTitle"
            width: parent.width
            text: alert.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.headlineSize
            font.weight: Font.DemiBold
            color: Theme.primaryText
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "alertMessage"
            width: parent.width
            visible: alert.message !== ""
            text: alert.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.subheadlineSize
            color: Theme.primaryText
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "alertOkButton"
            width: parent.width
            text: "OK"
            highlighted: true
            onClicked: alert.close()
        }
    }
}
