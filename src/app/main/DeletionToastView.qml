import QtQuick
import QtQuick.Controls
import Quorva

// One deleted record that can still be brought back: the seconds left and "Undo". Pulled down past
// 50 pt and let go, the card slides away and the deletion becomes final.
Item {
    id: card
    objectName: "deletionToast"
    required property string deletionId
    required property double deletedAtMs
    property real dragOffset: 0
    readonly property int remainingSeconds: DeletionCard.remainingSeconds(deletedAtMs, Clock.nowMs)

    implicitHeight: Theme.toastHeight
    opacity: DeletionCard.cardOpacity(dragOffset)

    // The card floats over the list: a click on it goes no further, to the row beneath; a pull
    // still becomes the swipe.
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds }

    Item {
        id: body
        width: parent.width
        height: parent.height
        y: card.dragOffset

        MainCardShadow { anchors.fill: parent; radius: Theme.cardRadius }
        Rectangle { anchors.fill: parent; radius: Theme.cardRadius; color: Theme.cardBackground }
        Row {
            x: Theme.cardInset
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing
            MainSymbol { name: "trash"; color: Theme.destructive; width: Theme.symbolSize; height: Theme.symbolSize; anchors.verticalCenter: parent.verticalCenter }
            Label { text: "Deleted"; color: Theme.primaryText; font.pixelSize: Theme.bodySize; anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: Theme.cardInset
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing
            Label {
                objectName: "deletionCountdown"
                text: card.remainingSeconds + "s"
                color: Theme.secondaryText
                font.family: Theme.monospaceFamily
                font.pixelSize: Theme.captionSize
                anchors.verticalCenter: parent.verticalCenter
            }
            Button {
                objectName: "deletionUndoButton"
                text: "Undo"
                font.pixelSize: Theme.footnoteSize
                font.weight: Font.DemiBold
                topPadding: Theme.pillButtonVerticalPadding
                bottomPadding: Theme.pillButtonVerticalPadding
                leftPadding: Theme.pillButtonHorizontalPadding
                rightPadding: Theme.pillButtonHorizontalPadding
                contentItem: Text {
                    text: "Undo"
                    font: parent.font
                    color: Theme.accentText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: height / 2
                    color: parent.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent
                }
                onClicked: App.commands.undoDelete(card.deletionId)
            }
        }
    }

    // Where the pointer stands below (or above) the swipe's start: the release decides on this,
    // not on how far the card was pulled before, so a pull that went back up springs back.
    property real swipeTranslation: 0
    DragHandler {
        id: swipe
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        dragThreshold: 10
        onTranslationChanged: {
            card.swipeTranslation = translation.y
            card.dragOffset = DeletionCard.followedDragOffset(card.dragOffset, translation.y)
        }
        onActiveChanged: {
            if (active) {
                card.swipeTranslation = 0
                return
            }
            if (DeletionCard.swipeConfirmsDeletion(card.swipeTranslation)) {
                slideAway.start()
                confirmLater.start()
            } else {
                springBack.start()
            }
        }
    }
    NumberAnimation { id: slideAway; target: card; property: "dragOffset"; to: 100; duration: 200; easing.type: Easing.OutQuad }
    SpringAnimation { id: springBack; target: card; property: "dragOffset"; to: 0; spring: 6; damping: 0.7 }
    Timer {
        id: confirmLater
        interval: 200
        onTriggered: App.commands.confirmDelete(card.deletionId)
    }
}
