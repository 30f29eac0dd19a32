pragma Singleton
import QtQuick
import Quorva

// Every colour, size and text style the views use, named once. Views append what they need here
// instead of writing numbers and colours into their own files.
QtObject {
    // The colours follow the system palette: surfaces and text come from it, greys are mixed from
    // its text and surface colours, and the fixed hues (the brand orange, red, green) have a light
    // and a dark variant, each readable on the surfaces of its scheme. A dark window colour under
    // light text is a dark scheme.
    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property SystemPalette disabledPalette: SystemPalette { colorGroup: SystemPalette.Disabled }
    readonly property bool dark: palette.window.hslLightness < palette.windowText.hslLightness

    function mix(from, to, amount) {
        return Qt.rgba(from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount,
                       from.b + (to.b - from.b) * amount, 1)
    }

    // Surfaces
    readonly property color windowBackground: palette.window
    readonly property color groupedBackground: palette.window
    // Cards stand out from the ground: white on a light ground, a lifted grey on a dark one.
    readonly property color cardBackground: dark ? mix(palette.window, palette.windowText, 0.07) : palette.base
    readonly property color toolbarBackground: mix(palette.window, palette.windowText, 0.05)
    readonly property color separator: mix(cardBackground, primaryText, 0.16)
    readonly property color secondaryFill: mix(cardBackground, primaryText, 0.13)
    readonly property color pressedFill: mix(cardBackground, primaryText, 0.2)
    readonly property color dimBackground: "#59000000"

    // Text and accents
    readonly property color primaryText: palette.text
    readonly property color secondaryText: mix(primaryText, cardBackground, 0.4)
    readonly property color tertiaryText: mix(primaryText, cardBackground, 0.52)
    // A command that cannot run now, in the platform's own colour for one.
    readonly property color disabledText: disabledPalette.text
    // The brand orange: deeper on light surfaces, brighter on dark ones; text on an accent fill
    // takes accentText.
    readonly property color accent: dark ? "#f0913a" : "#c8661a"
    readonly property color accentText: dark ? "#1c1c1e" : "#ffffff"
    readonly property color brandOrange: accent
    // A tag-colour muted orange (OKLCH 0.65 / 0.12 / 55) for calendar and grid labels.
    readonly property color brandOrangeMuted: Colors.brandOrangeMuted
    readonly property color destructive: dark ? "#ff6b5e" : "#c8281c"
    readonly property color textOnDestructive: dark ? "#1c1c1e" : "#ffffff"
    readonly property color running: dark ? "#4cc764" : "#2a8c3d"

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

    // Grouped lists in sheets (settings, export): a card per section on a slightly darker ground.
    readonly property color sheetBackground: palette.window
    readonly property color successText: dark ? "#5fd07a" : "#1c7a35"
    readonly property color overlayDim: Qt.rgba(0, 0, 0, 0.3)
    readonly property int sheetWidth: 560
    readonly property int rowHeight: 40
    readonly property int tagDotSize: 20

    // The record editor: input fields, tag chips, round buttons and image attachments.
    readonly property color fieldText: palette.text
    readonly property color fieldBackground: mix(cardBackground, primaryText, 0.05)
    readonly property color fieldBorder: mix(cardBackground, primaryText, 0.2)
    readonly property color discardBackground: mix(cardBackground, primaryText, 0.25)
    readonly property int fieldSpacing: 8
    readonly property int fieldPadding: 8
    readonly property int tagFieldHeight: 32
    readonly property int commentMinHeight: 44
    readonly property int commentMaxHeight: 200
    readonly property int roundButtonSize: 44
    readonly property int thumbnailSize: 60
    readonly property int previewCircle: 44

    // Alerts and sheets: one size and one title bar for every window's questions and forms.
    readonly property int alertWidth: 340
    readonly property int sheetBarHeight: 48
    // What the title bar keeps free on each side for its buttons.
    readonly property int sheetBarButtonRoom: 110
    readonly property int formSheetWidth: 440
}
