import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// An alert shown exactly while its message is not empty; "OK" asks the owner to clear it.
Dialog {
    id: alert

    property string message
    signal acknowledged()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 40 : 360)
    modal: true
    // Opened and closed from the message rather than bound to it, so "OK" closing the dialog
    // cannot break the link.
    function sync() {
        if (message !== "")
            open()
        else
            close()
    }
    onMessageChanged: sync()
    Component.onCompleted: sync()
    closePolicy: Popup.NoAutoClose
    // Its only answer, "OK", also on Return and Escape.
    Shortcut {
        sequences: ["Return", "Enter", "Escape"]
        enabled: alert.opened
        onActivated: alert.acknowledged()
    }
    padding: 16
    topPadding: 8

    header: Label {
        text: alert.title
        font.pixelSize: Theme.bodySize + 2
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        topPadding: 16
        leftPadding: 16
        rightPadding: 16
    }
    contentItem: Label {
        text: alert.message
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.bodySize
    }
    footer: DialogButtonBox {
        alignment: Qt.AlignHCenter
        Button {
            objectName: alert.objectName + "-ok"
            text: "OK"
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        onAccepted: alert.acknowledged()
    }
}
