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
        width: box.implicitWidth + 2 * Theme.hugeSpacing
        height: box.implicitHeight + 2 * Theme.hugeSpacing
        radius: Theme.overlayRadius
        color: Theme.cardBackground

        ColumnLayout {
            id: box
            anchors.centerIn: parent
            spacing: Theme.wideSpacing
            BusySpinner {
                objectName: "progressOverlaySpinner"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Theme.progressSpinnerSize
                Layout.preferredHeight: Theme.progressSpinnerSize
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
