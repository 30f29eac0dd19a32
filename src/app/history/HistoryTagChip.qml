import QtQuick
import Quorva

// One chip of the tag filter: the tag's name in a rounded outline of its colour, filled while
// selected, dimmed while archived, and a little larger with a thicker outline while a drag run
// covers it. A click runs `clicked`; a secondary click or a long press asks for the tag's menu.
Item {
    id: chip
    required property var chipData
    signal clicked()
    signal menuRequested()
    // A name longer than this is shortened with an ellipsis: the chip never runs past its row.
    property real maximumWidth: Infinity
    // Return in the search field would pick it: tinted in its colour, as the tag field's suggestion.
    property bool suggested: false

    readonly property bool isSelected: chipData.selected
    readonly property bool isArchived: chipData.archived
    readonly property bool isDragActive: chipData.dragActive
    readonly property color baseColor: chipData.color !== "" ? chipData.color : Theme.secondaryText
    readonly property color fill: Qt.rgba(baseColor.r, baseColor.g, baseColor.b, isArchived ? 0.4 : 1)

    objectName: "tagChip-" + chipData.title
    implicitWidth: Math.min(label.implicitWidth + 2 * Theme.chipHorizontalPadding, maximumWidth)
    implicitHeight: label.implicitHeight + 2 * Theme.chipVerticalPadding

    Rectangle {
        anchors.fill: parent
        radius: Theme.cornerRadius
        color: chip.isSelected ? chip.fill
                               : chip.suggested ? Qt.rgba(chip.baseColor.r, chip.baseColor.g, chip.baseColor.b, Theme.suggestedChipTint)
                                                : "transparent"
        border.color: chip.fill
        border.width: chip.isDragActive ? Theme.activeChipBorderWidth : Theme.chipBorderWidth
        scale: chip.isDragActive ? 1.05 : 1
        Behavior on scale { NumberAnimation { duration: Theme.pressDuration; easing.type: Easing.InOutQuad } }
        Behavior on border.width { NumberAnimation { duration: Theme.pressDuration; easing.type: Easing.InOutQuad } }

        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * Theme.chipHorizontalPadding)
            text: chip.chipData.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.subheadlineSize
            color: chip.isSelected ? chip.chipData.textColor
                                   : chip.isArchived ? Theme.secondaryText : Theme.primaryText
            opacity: chip.isSelected && chip.isArchived ? 0.7 : 1
        }
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: chip.clicked()
        onLongPressed: chip.menuRequested()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: chip.menuRequested()
    }
}
