import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// One group of a sheet's list: a small header, the rows on a card, and an optional footer note.
ColumnLayout {
    id: section

    property string header: ""
    property string footer: ""
    property string footerName: ""
    property color footerColor: Theme.secondaryText
    default property alias rows: card.data

    Layout.fillWidth: true
    spacing: Theme.tightSpacing

    Label {
        visible: section.header.length > 0
        Layout.leftMargin: Theme.spacing
        text: section.header.toUpperCase()
        color: Theme.secondaryText
        font.pixelSize: Theme.captionSize
        font.letterSpacing: Theme.settingsHeaderLetterSpacing
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 2 * Theme.tightSpacing
        radius: Theme.cornerRadius
        color: Theme.cardBackground
        border.color: Theme.separator

        ColumnLayout {
            id: card
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Theme.tightSpacing
            anchors.leftMargin: Theme.spacing
            anchors.rightMargin: Theme.spacing
            spacing: 0
        }
    }
    Label {
        objectName: section.footerName
        visible: section.footer.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacing
        Layout.rightMargin: Theme.spacing
        text: section.footer
        wrapMode: Text.Wrap
        color: section.footerColor
        font.pixelSize: Theme.captionSize
    }
}
