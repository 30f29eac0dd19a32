pragma Singleton
import QtQuick

// The record editor's colours and sizes. It repeats the few shared values it needs rather than
// reading Theme: two singletons of one module may not import each other.
QtObject {
    readonly property color accent: "#f28c28"
    readonly property color destructive: "#d92d20"
    readonly property color secondaryText: "#6b6b6b"
    readonly property color text: palette.text
    readonly property color fieldBackground: "#f2f2f7"
    readonly property color fieldBorder: "#d1d1d6"
    readonly property color discardBackground: "#c7c7cc"
    readonly property color placeholderFill: Qt.rgba(0.42, 0.42, 0.42, 0.2)
    readonly property color sheetBackground: palette.window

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
    readonly property int captionSize: 11
    readonly property int bodySize: 13
    readonly property int subheadlineSize: 12
    readonly property int titleSize: 20
    readonly property int durationSize: 15

    readonly property SystemPalette palette: SystemPalette {}
}
