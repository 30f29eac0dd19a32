pragma Singleton
import QtQuick

// Every colour, size and text style the views use, named once.
QtObject {
    readonly property color windowBackground: palette.window
    readonly property color brandOrange: "#f28c28"
    readonly property color brandOrangeMuted: Qt.rgba(0.95, 0.55, 0.16, 0.35)
    readonly property color secondaryText: "#6b6b6b"
    readonly property color destructive: "#d92d20"

    readonly property int spacing: 12
    readonly property int smallSpacing: 6
    readonly property int cornerRadius: 8

    readonly property int captionSize: 11
    readonly property int bodySize: 13
    readonly property int headlineSize: 15
    readonly property int titleSize: 20

    // The main window and the mini window: grouped lists of cards on a grey ground.
    readonly property color groupedBackground: "#f2f2f7"
    readonly property color cardBackground: "#ffffff"
    readonly property color primaryText: "#1c1c1e"
    readonly property color accent: "#e07a1f"
    readonly property color separator: "#e3e3e8"
    readonly property color placeholderFill: Qt.rgba(0.42, 0.42, 0.42, 0.2)
    readonly property color toastShadow: Qt.rgba(0, 0, 0, 0.15)
    readonly property int cardRadius: 12
    readonly property int subheadlineSize: 13
    readonly property int calloutSize: 14
    readonly property string monospaceFamily: "DejaVu Sans Mono"

    readonly property SystemPalette palette: SystemPalette {}
}
