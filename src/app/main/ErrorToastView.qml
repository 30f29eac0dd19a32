import QtQuick
import QtQuick.Controls
import Quorva

// One error: a warning mark, the message over as many lines as it needs, and a dismiss button.
Item {
    id: toast
    required property string noticeId
    required property string message
    property bool compact: false

    implicitHeight: row.implicitHeight + 2 * (compact ? 8 : 12)

    // The card floats over the list: a click on it goes no further, to the row beneath.
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds }

    MainCardShadow {
        anchors.fill: parent
        radius: card.radius
        visible: !toast.compact
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: toast.compact ? 8 : 12
        color: toast.compact ? Theme.cardBackground : Theme.cardBackground
        border.color: toast.compact ? Theme.separator : "transparent"
    }
    Row {
        id: row
        x: toast.compact ? 10 : 16
        y: toast.compact ? 8 : 12
        width: toast.width - 2 * x
        spacing: toast.compact ? 8 : 12
        MainSymbol {
            name: "exclamation.circle"
            color: Theme.destructive
            width: toast.compact ? 12 : 15
            height: width
            y: 1
        }
        Label {
            objectName: "errorToastMessage"
            text: toast.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.primaryText
            font.pixelSize: toast.compact ? Theme.captionSize : Theme.subheadlineSize
            width: row.width - x - dismiss.width - 8
        }
    }
    Item {
        id: dismiss
        objectName: "errorToastDismiss"
        width: 12
        height: 12
        anchors.right: parent.right
        anchors.rightMargin: toast.compact ? 10 : 16
        y: toast.compact ? 9 : 14
        Accessible.role: Accessible.Button
        Accessible.name: "Dismiss error"
        MainSymbol {
            anchors.centerIn: parent
            width: 9
            height: 9
            name: "xmark"
            color: Theme.secondaryText
        }
        // The tappable area reaches 10 pt beyond the mark without moving anything.
        MouseArea {
            anchors.fill: parent
            anchors.margins: -10
            onClicked: App.commands.dismissError(toast.noticeId)
        }
    }
}
