import QtQuick
import QtQuick.Controls
import Quorva

// One error: a warning mark, the message over as many lines as it needs, and a dismiss button. An
// information wears an information mark in the accent colour instead: it tells of no fault.
Item {
    id: toast
    required property string noticeId
    required property string message
    required property bool information
    property bool compact: false

    implicitHeight: row.implicitHeight + 2 * row.y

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
        radius: toast.compact ? Theme.cornerRadius : Theme.cardRadius
        color: toast.compact ? Theme.cardBackground : Theme.cardBackground
        border.color: toast.compact ? Theme.separator : "transparent"
    }
    Row {
        id: row
        x: toast.compact ? Theme.compactToastInset : Theme.cardInset
        y: toast.compact ? Theme.mediumSpacing : Theme.spacing
        width: toast.width - 2 * x
        spacing: toast.compact ? Theme.mediumSpacing : Theme.spacing
        MainSymbol {
            objectName: "errorToastSymbol"
            name: toast.information ? "info.circle" : "exclamation.circle"
            color: toast.information ? Theme.accent : Theme.destructive
            width: toast.compact ? Theme.compactSymbolSize : Theme.symbolSize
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
            width: row.width - x - dismiss.width - Theme.mediumSpacing
        }
    }
    Item {
        id: dismiss
        objectName: "errorToastDismiss"
        width: Theme.compactSymbolSize
        height: Theme.compactSymbolSize
        anchors.right: parent.right
        anchors.rightMargin: row.x
        y: toast.compact ? 9 : 14
        Accessible.role: Accessible.Button
        Accessible.name: "Dismiss error"
        MainSymbol {
            anchors.centerIn: parent
            width: Theme.tinySymbolSize
            height: Theme.tinySymbolSize
            name: "xmark"
            color: Theme.secondaryText
        }
        // The tappable area reaches 10 pt beyond the mark without moving anything.
        MouseArea {
            anchors.fill: parent
            anchors.margins: -Theme.hitSlop
            onClicked: App.commands.dismissError(toast.noticeId)
        }
    }
}
