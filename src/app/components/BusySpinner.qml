import QtQuick
import Quorva

// Says that work is under way: a ring of dots, one of them dark, moving round a step at a time
// eight times a second. Unlike an animated indicator it asks for a frame only at each step, so a
// long import or conversion does not redraw the window at the screen's rate all the while.
Item {
    id: spinner
    property bool running: true
    property color color: Theme.secondaryText
    readonly property int dots: 8
    property int step: 0

    implicitWidth: Theme.spinnerSize
    implicitHeight: Theme.spinnerSize
    visible: running

    Timer {
        interval: 125
        repeat: true
        running: spinner.running && spinner.visible
        onTriggered: spinner.step = (spinner.step + 1) % spinner.dots
    }

    Repeater {
        model: spinner.dots
        Rectangle {
            required property int index
            readonly property real angle: 2 * Math.PI * index / spinner.dots
            readonly property real ring: Math.min(spinner.width, spinner.height) / 2 - width / 2
            width: Math.max(3, Math.min(spinner.width, spinner.height) / 7)
            height: width
            radius: width / 2
            x: spinner.width / 2 + ring * Math.sin(angle) - width / 2
            y: spinner.height / 2 - ring * Math.cos(angle) - height / 2
            color: spinner.color
            // The dark dot leads; the three behind it fade.
            readonly property int behind: (spinner.step - index + spinner.dots) % spinner.dots
            opacity: Math.max(0.2, 1 - behind * 0.25)
        }
    }
}
