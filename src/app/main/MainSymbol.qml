import QtQuick
import Quorva

// The small line symbols of the main and mini windows, drawn so that they look alike on every
// system whatever icon fonts it has.
Canvas {
    id: symbol
    property string name
    property color color: Theme.primaryText
    property real lineWidth: Math.max(1.2, width / 11)
    implicitWidth: 14
    implicitHeight: 14
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const w = width, h = height, s = Math.min(w, h), cx = w / 2, cy = h / 2, r = s / 2 - lineWidth / 2
        ctx.reset()
        ctx.strokeStyle = color
        ctx.fillStyle = color
        ctx.lineWidth = lineWidth
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        function line(x1, y1, x2, y2) { ctx.beginPath(); ctx.moveTo(x1, y1); ctx.lineTo(x2, y2); ctx.stroke() }
        function circle(radius, fill) {
            ctx.beginPath(); ctx.arc(cx, cy, radius, 0, 2 * Math.PI)
            if (fill) ctx.fill(); else ctx.stroke()
        }
        switch (name) {
        case "exclamation.circle":
            circle(r, false)
            line(cx, cy - s * 0.22, cx, cy + s * 0.05)
            ctx.beginPath(); ctx.arc(cx, cy + s * 0.22, lineWidth * 0.7, 0, 2 * Math.PI); ctx.fill()
            break
        case "info.circle":
            circle(r, false)
            line(cx, cy - s * 0.05, cx, cy + s * 0.22)
            ctx.beginPath(); ctx.arc(cx, cy - s * 0.22, lineWidth * 0.7, 0, 2 * Math.PI); ctx.fill()
            break
        case "xmark":
            line(cx - s * 0.3, cy - s * 0.3, cx + s * 0.3, cy + s * 0.3)
            line(cx + s * 0.3, cy - s * 0.3, cx - s * 0.3, cy + s * 0.3)
            break
        case "xmark.circle":
            circle(r, false)
            line(cx - s * 0.17, cy - s * 0.17, cx + s * 0.17, cy + s * 0.17)
            line(cx + s * 0.17, cy - s * 0.17, cx - s * 0.17, cy + s * 0.17)
            break
        case "stop.circle.fill":
            circle(s / 2, true)
            ctx.fillStyle = "white"
            ctx.fillRect(cx - s * 0.16, cy - s * 0.16, s * 0.32, s * 0.32)
            break
        case "trash":
            line(cx - s * 0.38, cy - s * 0.28, cx + s * 0.38, cy - s * 0.28)
            line(cx - s * 0.12, cy - s * 0.4, cx + s * 0.12, cy - s * 0.4)
            ctx.beginPath()
            ctx.moveTo(cx - s * 0.28, cy - s * 0.2); ctx.lineTo(cx - s * 0.22, cy + s * 0.42)
            ctx.lineTo(cx + s * 0.22, cy + s * 0.42); ctx.lineTo(cx + s * 0.28, cy - s * 0.2)
            ctx.stroke()
            line(cx, cy - s * 0.08, cx, cy + s * 0.28)
            break
        case "warning.triangle":
            ctx.beginPath()
            ctx.moveTo(cx, cy - s * 0.42); ctx.lineTo(cx + s * 0.46, cy + s * 0.38); ctx.lineTo(cx - s * 0.46, cy + s * 0.38)
            ctx.closePath(); ctx.stroke()
            line(cx, cy - s * 0.12, cx, cy + s * 0.1)
            ctx.beginPath(); ctx.arc(cx, cy + s * 0.24, lineWidth * 0.7, 0, 2 * Math.PI); ctx.fill()
            break
        case "chevron.right":
            ctx.beginPath(); ctx.moveTo(cx - s * 0.15, cy - s * 0.32); ctx.lineTo(cx + s * 0.17, cy); ctx.lineTo(cx - s * 0.15, cy + s * 0.32); ctx.stroke()
            break
        case "chevron.backward":
            ctx.beginPath(); ctx.moveTo(cx + s * 0.15, cy - s * 0.32); ctx.lineTo(cx - s * 0.17, cy); ctx.lineTo(cx + s * 0.15, cy + s * 0.32); ctx.stroke()
            break
        case "pip.exit":
            ctx.strokeRect(lineWidth / 2 + s * 0.04, lineWidth / 2 + s * 0.12, s * 0.88 - lineWidth, s * 0.72 - lineWidth)
            line(cx - s * 0.02, cy + s * 0.14, cx + s * 0.26, cy - s * 0.14)
            line(cx + s * 0.26, cy - s * 0.14, cx + s * 0.06, cy - s * 0.14)
            line(cx + s * 0.26, cy - s * 0.14, cx + s * 0.26, cy + s * 0.06)
            break
        }
    }
}
