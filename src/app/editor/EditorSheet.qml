import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// A modal sheet over its window: a title bar with a cancel and a confirm button, then the content.
Popup {
    id: sheet

    property string title
    property string cancelText: "Cancel"
    property string confirmText: ""
    property bool confirmEnabled: true
    default property alias content: body.data
    signal cancelled()
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onClosed: {}

    background: Rectangle {
        radius: 12
        color: Theme.windowBackground
        border.color: Theme.fieldBorder
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Button {
                objectName: sheet.objectName + "-cancel"
                text: sheet.cancelText
                flat: true
                onClicked: sheet.cancelled()
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: sheet.title
                font.pixelSize: Theme.bodySize + 2
                font.bold: true
            }
            Button {
                objectName: sheet.objectName + "-confirm"
                text: sheet.confirmText
                visible: sheet.confirmText !== ""
                enabled: sheet.confirmEnabled
                highlighted: true
                onClicked: sheet.confirmed()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.fieldBorder
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
        }
    }
}
