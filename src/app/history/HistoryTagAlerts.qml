import QtQuick
import QtQuick.Controls
import Quorva

// The tag filter's "Rename Tag" alert: a name field, "Cancel" and "Rename".
Popup {
    id: alert
    objectName: "renameTagAlert"
    property string tagId
    property alias text: field.text
    signal renameRequested(string tagId, string name)

    function show(tagId, name) {
        alert.tagId = tagId
        field.text = name
        open()
        field.forceActiveFocus()
        field.selectAll()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(320, parent ? parent.width - 40 : 320)
    padding: 20
    background: Rectangle { radius: 14; color: Theme.cardBackground; border.color: Theme.separator }
    contentItem: Column {
        spacing: 10
        Label {
            width: parent.width
            text: "Rename Tag"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.headlineSize
            font.weight: Font.DemiBold
            color: Theme.primaryText
        }
        Label {
            width: parent.width
            text: "If a tag with this name exists, they will be merged."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.subheadlineSize
            color: Theme.primaryText
        }
        TextField {
            id: field
            objectName: "renameTagField"
            width: parent.width
            placeholderText: "Tag name"
            onAccepted: rename.clicked()
        }
        Row {
            spacing: 10
            Button {
                objectName: "renameTagCancel"
                width: (alert.availableWidth - 10) / 2
                text: "Cancel"
                onClicked: alert.close()
            }
            Button {
                id: rename
                objectName: "renameTagConfirm"
                width: (alert.availableWidth - 10) / 2
                text: "Rename"
                highlighted: true
                onClicked: {
                    alert.close()
                    alert.renameRequested(alert.tagId, field.text)
                }
            }
        }
    }
}
