import QtQuick
import Quorva

// The app state's error notices as a column of toasts, oldest on top.
Column {
    id: container
    objectName: compact ? "compactErrorToasts" : "errorToasts"
    property bool compact: false
    readonly property alias count: notices.count
    spacing: 8
    leftPadding: compact ? 12 : 16
    rightPadding: leftPadding

    ErrorNoticesModel { id: notices }

    Repeater {
        model: notices
        ErrorToastView {
            compact: container.compact
            width: container.width - 2 * container.leftPadding
        }
    }
    add: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.InOutQuad } }
    move: Transition { NumberAnimation { property: "y"; duration: 300; easing.type: Easing.InOutQuad } }
}
