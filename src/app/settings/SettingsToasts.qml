import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The state's error notices as toasts along the bottom of a sheet, each closable.
ColumnLayout {
    id: toasts

    property var notices: []
    signal dismissed(string noticeId)

    anchors.bottom: parent.bottom
    anchors.bottomMargin: 16
    anchors.horizontalCenter: parent.horizontalCenter
    width: Math.min(parent.width - 2 * Theme.spacing, 460)
    spacing: 8
    z: 50

    Repeater {
        model: toasts.notices
        delegate: Rectangle {
            required property var modelData
            objectName: "settingsToast"
            Layout.fillWidth: true
            implicitHeight: toastRow.implicitHeight + 16
            radius: Theme.cornerRadius
            color: Theme.destructive

            RowLayout {
                id: toastRow
                anchors.fill: parent
                anchors.margins: 8
                anchors.leftMargin: Theme.spacing
                Label {
                    Layout.fillWidth: true
                    text: modelData.message
                    color: Theme.textOnDestructive
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodySize
                }
                ToolButton {
                    text: "\u2715"
                    palette.buttonText: Theme.textOnDestructive
                    onClicked: toasts.dismissed(modelData.id)
                }
            }
        }
    }
}
