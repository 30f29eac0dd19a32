import QtQuick
import Quorva

// The round start button: an orange disc with a stopwatch crown and a play mark, over a soft shadow.
Item {
    id: button
    property real diameter: Theme.startButtonSize
    property real shadowRadius: Theme.startButtonShadow
    property string accessibleName: "Start timer"
    signal clicked()
    implicitWidth: diameter
    implicitHeight: diameter
    opacity: enabled ? 1 : Theme.disabledSymbolOpacity
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: clicked()

    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.centerIn: parent
            width: button.diameter + (index + 1) * button.shadowRadius * 0.6
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.33 / (3 * (index + 1)))
        }
    }
    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        scale: tap.pressed ? Theme.pressedScale : 1
        opacity: tap.pressed ? 0.85 : 1
        Behavior on scale { NumberAnimation { duration: Theme.pressDuration; easing.type: Easing.InOutQuad } }
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.startButtonTop }
            GradientStop { position: 1; color: Theme.startButtonBottom }
        }
        Canvas {
            anchors.fill: parent
            onPaint: {
                const ctx = getContext("2d")
                const s = width, c = s / 2
                ctx.reset()
                ctx.strokeStyle = Theme.startButtonMark
                ctx.fillStyle = Theme.startButtonMark
                ctx.lineWidth = s * 0.05
                ctx.lineCap = "round"
                ctx.beginPath(); ctx.arc(c, c * 1.06, s * 0.27, 0, 2 * Math.PI); ctx.stroke()
                ctx.beginPath(); ctx.moveTo(c, c * 1.06 - s * 0.27); ctx.lineTo(c, s * 0.17); ctx.stroke()
                ctx.beginPath(); ctx.moveTo(c - s * 0.07, s * 0.15); ctx.lineTo(c + s * 0.07, s * 0.15); ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(c - s * 0.07, c * 1.06 - s * 0.12)
                ctx.lineTo(c + s * 0.13, c * 1.06)
                ctx.lineTo(c - s * 0.07, c * 1.06 + s * 0.12)
                ctx.closePath(); ctx.fill()
            }
        }
    }
    TapHandler {
        id: tap
        // The button floats over the list: it keeps the press for itself, so the row beneath is
        // not tapped as well.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.clicked()
    }
}
