import QtQuick
import Quorva

// The app state's error notices as a column of toasts, oldest on top.
Column {
    id: container
    objectName: compact ? "compactErrorToasts" : "errorToasts"
    property bool compact: false
    readonly property alias count: notices.count
    spacing: Theme.mediumSpacing
    leftPadding: compact ? Theme.cardPadding : Theme.pageMargin
    rightPadding: leftPadding

    ErrorNoticesModel { id: notices }

    Repeater {
        model: notices
        ErrorToastView {
            compact: container.compact
            width: container.width - 2 * container.leftPadding
        }
    }
    add: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.toastDuration; easing.type: Easing.InOutQuad } }
    move: Transition { NumberAnimation { property: "y"; duration: Theme.toastDuration; easing.type: Easing.InOutQuad } }
}
