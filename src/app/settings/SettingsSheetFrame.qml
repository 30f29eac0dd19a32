import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// A modal sheet over the window: a title bar with an optional leading and trailing button, and
// the sheet's content below it on the grouped-list ground.
Popup {
    id: frame

    property string title: ""
    property string leadingText: ""
    property string trailingText: ""
    property bool leadingEnabled: true
    property bool trailingEnabled: true
    property int preferredWidth: Theme.sheetWidth
    property int preferredHeight: 640
    default property alias content: body.data

    signal leadingClicked()
    signal trailingClicked()

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    anchors.centerIn: parent
    width: parent ? Math.min(preferredWidth, parent.width - 2 * Theme.spacing) : preferredWidth
    height: parent ? Math.min(preferredHeight, parent.height - 2 * Theme.spacing) : preferredHeight

    background: Rectangle {
        color: Theme.sheetBackground
        radius: Theme.cornerRadius
        border.color: Theme.separator
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 48

            Button {
                objectName: frame.objectName + "LeadingButton"
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                visible: frame.leadingText.length > 0
                enabled: frame.leadingEnabled
                text: frame.leadingText
                flat: true
                onClicked: frame.leadingClicked()
            }
            Label {
                anchors.centerIn: parent
                width: parent.width - 220
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                text: frame.title
                font.pixelSize: Theme.headlineSize
                font.bold: true
            }
            Button {
                objectName: frame.objectName + "TrailingButton"
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                visible: frame.trailingText.length > 0
                enabled: frame.trailingEnabled
                text: frame.trailingText
                font.bold: true
                flat: true
                onClicked: frame.trailingClicked()
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
        }
    }
}
