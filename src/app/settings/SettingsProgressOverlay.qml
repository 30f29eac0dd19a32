import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// Dims a sheet while long work runs and says what it is doing; swallows every click meanwhile.
Rectangle {
    id: overlay

    property string text: ""

    anchors.fill: parent
    color: Theme.overlayDim
    visible: false
    z: 100

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        anchors.centerIn: parent
        width: box.implicitWidth + 64
        height: box.implicitHeight + 64
        radius: 16
        color: Theme.cardBackground

        ColumnLayout {
            id: box
            anchors.centerIn: parent
            spacing: 16
            BusySpinner {
                objectName: "progressOverlaySpinner"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 42
                Layout.preferredHeight: 42
                running: overlay.visible
            }
            Label {
                objectName: "progressOverlayText"
                Layout.alignment: Qt.AlignHCenter
                text: overlay.text
                font.pixelSize: Theme.headlineSize
                font.bold: true
            }
        }
    }
}
