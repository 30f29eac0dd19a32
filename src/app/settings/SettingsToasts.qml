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
    anchors.bottomMargin: Theme.wideSpacing
    anchors.horizontalCenter: parent.horizontalCenter
    width: Math.min(parent.width - 2 * Theme.spacing, Theme.settingsToastMaximumWidth)
    spacing: Theme.mediumSpacing
    z: 50

    Repeater {
        model: toasts.notices
        delegate: Rectangle {
            id: toast
            required property var modelData
            objectName: "settingsToast"
            Layout.fillWidth: true
            implicitHeight: toastRow.implicitHeight + 2 * Theme.mediumSpacing
            radius: Theme.cornerRadius
            color: Theme.destructive

            RowLayout {
                id: toastRow
                anchors.fill: parent
                anchors.margins: Theme.mediumSpacing
                anchors.leftMargin: Theme.spacing
                Label {
                    Layout.fillWidth: true
                    text: toast.modelData.message
                    color: Theme.textOnDestructive
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodySize
                }
                ToolButton {
                    text: "\u2715"
                    palette.buttonText: Theme.textOnDestructive
                    onClicked: toasts.dismissed(toast.modelData.id)
                }
            }
        }
    }
}
