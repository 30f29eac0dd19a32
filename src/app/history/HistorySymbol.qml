import QtQuick
import Quorva

// The few line symbols of the history: the calendar of the header switch, the share arrow and the
// picker's chevrons, drawn here so they look the same whatever icon fonts the system has.
Canvas {
    id: symbol
    property string name
    property color color: Theme.primaryText
    property real lineWidth: Math.max(1.3, width / 11)
    implicitWidth: 14
    implicitHeight: 14
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const w = width, h = height, lw = lineWidth
        ctx.reset()
        ctx.strokeStyle = color
        ctx.fillStyle = color
        ctx.lineWidth = lw
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        function line(x1, y1, x2, y2) { ctx.beginPath(); ctx.moveTo(x1, y1); ctx.lineTo(x2, y2); ctx.stroke() }
        switch (name) {
        case "calendar": {
            const top = h * 0.18
            ctx.beginPath()
            ctx.roundedRect(lw / 2, top, w - lw, h - top - lw / 2, w * 0.14, w * 0.14)
            ctx.stroke()
            ctx.fillRect(lw / 2, top, w - lw, h * 0.2)
            line(w * 0.3, lw / 2, w * 0.3, top + h * 0.08)
            line(w * 0.7, lw / 2, w * 0.7, top + h * 0.08)
            const d = Math.max(1.5, w * 0.12)
            for (let r = 0; r < 2; ++r)
                for (let c = 0; c < 3; ++c)
                    ctx.fillRect(w * (0.22 + c * 0.22), h * (0.52 + r * 0.2), d, d)
            break
        }
        case "square.and.arrow.up":
            line(w / 2, h * 0.06, w / 2, h * 0.62)
            line(w * 0.3, h * 0.26, w / 2, h * 0.06)
            line(w * 0.7, h * 0.26, w / 2, h * 0.06)
            ctx.beginPath()
            ctx.moveTo(w * 0.32, h * 0.42)
            ctx.lineTo(w * 0.14, h * 0.42)
            ctx.lineTo(w * 0.14, h - lw / 2)
            ctx.lineTo(w * 0.86, h - lw / 2)
            ctx.lineTo(w * 0.86, h * 0.42)
            ctx.lineTo(w * 0.68, h * 0.42)
            ctx.stroke()
            break
        case "chevron.left":
            ctx.beginPath(); ctx.moveTo(w * 0.62, h * 0.2); ctx.lineTo(w * 0.36, h / 2); ctx.lineTo(w * 0.62, h * 0.8); ctx.stroke()
            break
        case "chevron.right":
            ctx.beginPath(); ctx.moveTo(w * 0.38, h * 0.2); ctx.lineTo(w * 0.64, h / 2); ctx.lineTo(w * 0.38, h * 0.8); ctx.stroke()
            break
        }
    }
}
