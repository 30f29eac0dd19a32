import QtQuick
import Quorva

// A soft shadow under a rounded card (black, 15 %, spread about 8 pt, 4 pt down).
Item {
    id: shadow
    property real radius: Theme.cardRadius
    property real strength: 0.15
    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: -index * 2
            y: 4 - index * 2 + index
            width: shadow.width + index * 4
            height: shadow.height + index * 4
            radius: shadow.radius + index * 2
            color: Qt.rgba(0, 0, 0, shadow.strength / 4)
        }
    }
}
