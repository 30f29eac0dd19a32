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
    implicitHeight: card.height + 2 * card.y

    Rectangle {
        id: card
        objectName: "storageWarningBanner"
        x: Theme.pageMargin
        y: Theme.smallSpacing
        width: strip.width - 2 * Theme.pageMargin
        height: Math.max(Theme.bannerMinimumHeight, texts.implicitHeight + 2 * Theme.bannerPadding)
        radius: Theme.cardRadius
        color: tap.pressed ? Qt.darker(Theme.cardBackground, 1.04) : Theme.cardBackground
        Accessible.role: Accessible.Button
        Accessible.name: strip.title

        MainSymbol {
            id: warning
            x: Theme.cardInset
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.largeSymbolSize
            height: Theme.largeSymbolSize
            name: "warning.triangle"
            color: Theme.warning
        }
        Column {
            id: texts
            anchors.left: warning.right
            anchors.leftMargin: Theme.spacing
            anchors.right: chevron.left
            anchors.rightMargin: Theme.mediumSpacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.tinySpacing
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
            anchors.rightMargin: Theme.cardInset
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.smallSymbolSize
            height: Theme.smallSymbolSize
            name: "chevron.right"
            color: Theme.secondaryText
        }
        TapHandler {
            id: tap
            onTapped: strip.activated()
        }
    }
}
