import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Quorva"
    width: 720
    height: 560
    visible: true
    color: Theme.windowBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing
        spacing: Theme.spacing

        Label {
            objectName: "runningTimersCount"
            text: "Running timers: " + App.runningTimerCount
            font.pixelSize: Theme.bodySize
        }
        // Until the main window's own running section exists.
        ScrollView {
            id: runningScroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            RunningTimerEditors { width: runningScroll.availableWidth }
        }
    }
}
