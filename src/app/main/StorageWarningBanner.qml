import QtQuick
import QtQuick.Controls
import Quorva

// Which data files cannot be read, in two lines; a tap opens the settings where they are listed.
Rectangle {
    id: strip
    property string title
    property string subtitle
    signal activated()
    color: Theme.groupedBackground
    implicitHeight: card.height + 12

    Rectangle {
        id: card
        objectName: "storageWarningBanner"
        x: 16
        y: 6
        width: strip.width - 32
        height: Math.max(44, texts.implicitHeight + 20)
        radius: Theme.cardRadius
        color: tap.pressed ? Qt.darker(Theme.cardBackground, 1.04) : Theme.cardBackground
        Accessible.role: Accessible.Button
        Accessible.name: strip.title

        MainSymbol {
            id: warning
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: "warning.triangle"
            color: "#f29a1f"
        }
        Column {
            id: texts
            anchors.left: warning.right
            anchors.leftMargin: 12
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                objectName: "storageWarningTitle"
                width: parent.width
                text: strip.title
                textFormat: Text.PlainText
                font.pixelSize: Theme.subheadlineSize
                font.weight: Font.Medium
                color: Theme.primaryText
                elide: Text.ElideRight
            }
            Label {
                objectName: "storageWarningSubtitle"
                width: parent.width
                text: strip.subtitle
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        MainSymbol {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            name: "chevron.right"
            color: Theme.secondaryText
        }
        TapHandler {
            id: tap
            onTapped: strip.activated()
        }
    }
}
