pragma Singleton
import QtQuick
import Quorva

// Every colour, size and text style the views use, named once. Views append what they need here
// instead of writing numbers and colours into their own files.
QtObject {
    // Surfaces
    readonly property color windowBackground: palette.window
    readonly property color groupedBackground: "#f2f2f6"
    readonly property color cardBackground: "#ffffff"
    readonly property color toolbarBackground: "#e9e9ee"
    readonly property color separator: "#d9d9df"
    readonly property color secondaryFill: "#dedee4"
    readonly property color pressedFill: "#d0d0d8"
    readonly property color dimBackground: "#59000000"

    // Text and accents
    readonly property color primaryText: "#1c1c1e"
    readonly property color secondaryText: "#6b6b6b"
    readonly property color tertiaryText: "#9a9aa1"
    readonly property color accent: "#e07a1f"
    readonly property color accentText: "#ffffff"
    readonly property color brandOrange: "#f28c28"
    // A tag-colour muted orange (OKLCH 0.65 / 0.12 / 55) for calendar and grid labels.
    readonly property color brandOrangeMuted: Colors.brandOrangeMuted
    readonly property color destructive: "#d92d20"
    readonly property color running: "#2f9e44"

    // Spacing and shapes
    readonly property int spacing: 12
    readonly property int smallSpacing: 6
    readonly property int largeSpacing: 24
    readonly property int cornerRadius: 8
    readonly property int cardRadius: 12
    readonly property int sheetPadding: 20
    readonly property int toolbarHeight: 38
    readonly property int iconSize: 16
    readonly property int controlHeight: 30

    // Text styles as pixel sizes, named after the roles they play.
    readonly property string fontFamily: "Noto Sans"
    readonly property int captionSize: 11
    readonly property int footnoteSize: 12
    readonly property int bodySize: 13
    readonly property int calloutSize: 14
    readonly property int headlineSize: 15
    readonly property int titleSize: 20
    readonly property int largeTitleSize: 26
    readonly property int monospacedDigitsSize: 13

    // Motion
    readonly property int pressDuration: 100
    readonly property int toastDuration: 300

    // The main window and the mini window: grouped lists of cards on a grey ground.
    readonly property color placeholderFill: Qt.rgba(0.42, 0.42, 0.42, 0.2)
    readonly property color toastShadow: Qt.rgba(0, 0, 0, 0.15)
    readonly property int subheadlineSize: 13
    readonly property string monospaceFamily: "DejaVu Sans Mono"

    readonly property SystemPalette palette: SystemPalette {}

    // Grouped lists in sheets (settings, export): a card per section on a slightly darker ground.
    readonly property color sheetBackground: "#f2f2f5"
    readonly property color successText: "#1e8e3e"
    readonly property color overlayDim: Qt.rgba(0, 0, 0, 0.3)
    readonly property int sheetWidth: 560
    readonly property int rowHeight: 40
    // Tag rows the settings show before their list scrolls.
    readonly property int settingsTagRowsShown: 12
    readonly property int tagDotSize: 20

    // The record editor: input fields, tag chips, round buttons and image attachments.
    readonly property color fieldText: palette.text
    readonly property color fieldBackground: "#f2f2f7"
    readonly property color fieldBorder: "#d1d1d6"
    readonly property color discardBackground: "#c7c7cc"
    readonly property int fieldSpacing: 8
    readonly property int fieldPadding: 8
    readonly property int tagFieldHeight: 32
    readonly property int commentMinHeight: 44
    readonly property int commentMaxHeight: 200
    readonly property int roundButtonSize: 44
    readonly property int thumbnailSize: 60
    readonly property int previewCircle: 44
}
