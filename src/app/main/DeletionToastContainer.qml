import QtQuick
import Quorva

// One card per deletion that can still be undone, the newest lowest.
Column {
    id: container
    objectName: "deletionToasts"
    property alias count: deletions.count
    spacing: Theme.mediumSpacing
    leftPadding: Theme.pageMargin
    rightPadding: Theme.pageMargin
    bottomPadding: Theme.toastClearance

    PendingDeletionsModel { id: deletions }

    // The record of the newest deletion whose card shows; "" for none.
    function newestRecordId() {
        if (deletions.count === 0)
            return ""
        const newest = deletions.get(deletions.count - 1)
        return newest["record"]["id"]
    }
    // Brings back the newest deletion whose card shows.
    function undoNewest() {
        if (deletions.count > 0)
            App.commands.undoDelete(deletions.get(deletions.count - 1).deletionId)
    }

    Repeater {
        model: deletions
        DeletionToastView { width: container.width - 2 * Theme.pageMargin }
    }
    add: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.toastDuration; easing.type: Easing.InOutQuad }
    }
    move: Transition { NumberAnimation { property: "y"; duration: Theme.toastDuration; easing.type: Easing.InOutQuad } }
}
