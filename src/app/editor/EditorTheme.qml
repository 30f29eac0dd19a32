pragma Singleton
import QtQuick
import Quorva

// The record editor's colours and sizes, on top of the shared Theme.
QtObject {
    readonly property color accent: Theme.brandOrange
    readonly property color destructive: Theme.destructive
    readonly property color secondaryText: Theme.secondaryText
    readonly property color text: Theme.palette.text
    readonly property color fieldBackground: "#f2f2f7"
    readonly property color fieldBorder: "#d1d1d6"
    readonly property color discardBackground: "#c7c7cc"
    readonly property color placeholderFill: Qt.rgba(0.42, 0.42, 0.42, 0.2)
    readonly property color sheetBackground: Theme.palette.window

    readonly property int rowSpacing: 8
    readonly property int chipSpacing: 6
    readonly property int chipRadius: 8
    readonly property int fieldRadius: 8
    readonly property int fieldPadding: 8
    readonly property int tagFieldHeight: 32
    readonly property int commentMinHeight: 44
    readonly property int commentMaxHeight: 200
    readonly property int roundButtonSize: 44
    readonly property int thumbnailSize: 60
    readonly property int previewCircle: 44
    readonly property int captionSize: Theme.captionSize
    readonly property int bodySize: Theme.bodySize
    readonly property int subheadlineSize: 12
    readonly property int titleSize: Theme.titleSize
    readonly property int durationSize: 15
}
