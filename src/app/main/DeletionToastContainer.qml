import QtQuick
import Quorva

// One card per deletion that can still be undone, the newest lowest.
Column {
    id: container
    objectName: "deletionToasts"
    property alias count: deletions.count
    spacing: 8
    leftPadding: 16
    rightPadding: 16
    bottomPadding: 100

    PendingDeletionsModel { id: deletions }

    Repeater {
        model: deletions
        DeletionToastView { width: container.width - 32 }
    }
    add: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.InOutQuad }
    }
    move: Transition { NumberAnimation { property: "y"; duration: 300; easing.type: Easing.InOutQuad } }
}
