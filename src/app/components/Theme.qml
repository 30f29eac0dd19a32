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
    // A storage problem's warning mark, the same amber in both schemes.
    readonly property color warning: "#f29a1f"
    // The round start button is its own orange disc, top to bottom, with a white mark, in both
    // schemes: it reads as the same control on either ground.
    readonly property color startButtonTop: "#f59a3c"
    readonly property color startButtonBottom: "#e0711a"
    readonly property color startButtonMark: "white"
    // A timer without a tag, and the days of the months around the one a calendar shows.
    readonly property color untaggedDot: Qt.rgba(0.42, 0.42, 0.42, 0.4)
    readonly property color outsideMonthText: Qt.rgba(0.42, 0.42, 0.42, 0.3)
    // The history's frames: green around a month's days, orange around a day's records.
    readonly property color monthOutline: Qt.rgba(0.2, 0.78, 0.35, 0.5)
    readonly property color dayOutline: Qt.rgba(1, 0.58, 0, 0.5)
    // Images are looked at on a dark ground whatever the scheme; a missing one's badge is white
    // on the destructive red.
    readonly property color imageViewerBackground: "#1c1c1e"
    readonly property color imageViewerText: "white"
    readonly property color badgeText: "white"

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

    // The rest of the scale of gaps between neighbours in a row or column, smallest to largest
    // (with smallSpacing, spacing and largeSpacing above).
    readonly property int tinySpacing: 2
    readonly property int tightSpacing: 4
    readonly property int mediumSpacing: 8
    readonly property int wideSpacing: 16
    readonly property int hugeSpacing: 32
    // Between the history's parts: its header, calendar, tag filter, total and months.
    readonly property int historySpacing: 10
    // A popup opens this far below the control that opened it.
    readonly property int popupGap: 4
    readonly property int popupPadding: 10

    // The main list: cards stand pageMargin in from the window's sides; a card's text and symbols
    // stand cardInset in from its edges, the rows, editors and pickers it holds cardPadding.
    readonly property int pageMargin: 16
    readonly property int cardInset: 16
    readonly property int cardPadding: 12
    readonly property int cardVerticalPadding: 6
    readonly property int monthCardPadding: 8
    readonly property int sectionHeaderHeight: 30
    // A one-line row of the list: an empty day's note, the history's header and total.
    readonly property int listRowHeight: 32
    // How far the list's last rows (and the deletion toasts) rise above the round start button.
    readonly property int startButtonClearance: 80
    readonly property int toastClearance: 100
    // What an arrow key scrolls the list by.
    readonly property int scrollLineStep: 40

    // Radii, from the corner of a thumbnail to the box of a progress overlay.
    readonly property int tinyRadius: 2
    readonly property int smallRadius: 4
    readonly property int mediumRadius: 6
    readonly property int pillRadius: 10
    readonly property int overlayRadius: 16

    // Lines: the keyboard focus ring stands focusRingOffset outside its control.
    readonly property int focusRingWidth: 2
    readonly property int focusRingOffset: 3
    // How many frames the keys wait for the rows that a change makes again.
    readonly property int rowWaitFrames: 30
    // How long the keys wait for the row of a record that Ctrl+Z brings back.
    readonly property int undoFollowMs: 5000
    // After a start that failed, the keys typed on are held back until the user pauses this long
    // after the notice shows. The view clock moves in whole seconds: the pause is seen between one
    // and two seconds after the last key.
    readonly property int refusedKeysPauseMs: 1500
    // A list row that is a sheet's default answer is tinted this much with the accent.
    readonly property real defaultRowTint: 0.12
    // How strongly a tag chip that Return would pick (or that the keys are on) takes its colour.
    readonly property real suggestedChipTint: 0.25
    readonly property real chipBorderWidth: 1.5
    readonly property real activeChipBorderWidth: 2.5
    readonly property int outlineWidth: 2

    // Symbols drawn beside text, by size.
    readonly property int tinySymbolSize: 9
    readonly property int smallSymbolSize: 10
    readonly property int compactSymbolSize: 12
    readonly property int symbolSize: 15
    readonly property int largeSymbolSize: 18
    // The share mark is a little narrower than it is high.
    readonly property int shareSymbolWidth: 14
    readonly property int setupSymbolSize: 64

    // Controls
    readonly property int smallButtonSize: 28
    readonly property int shareButtonWidth: 40
    readonly property int navButtonSize: 20
    readonly property int spinnerSize: 28
    readonly property int smallSpinnerSize: 20
    readonly property int progressSpinnerSize: 42
    readonly property int badgeSize: 22
    readonly property int pillHeight: 22
    readonly property int pillPadding: 10
    readonly property int pillButtonVerticalPadding: 5
    readonly property int pillButtonHorizontalPadding: 14
    readonly property int chipHorizontalPadding: 12
    readonly property int chipVerticalPadding: 6
    readonly property int chipRowHeight: 32
    readonly property int periodTogglePadding: 8
    readonly property int periodToggleVerticalPadding: 4
    readonly property int calendarToggleWidth: 40
    readonly property int calendarToggleHeight: 26
    readonly property int calendarButtonWidth: 24
    readonly property int dateFieldMinWidth: 84
    readonly property int timeFieldMinWidth: 72
    readonly property int monthGridWidth: 230
    readonly property int settingsMonthGridWidth: 240
    readonly property int fieldWidth: 320
    // Below this width a record editor's picture buttons show their symbols alone: in the
    // smallest main window their names would reach under the round start button.
    readonly property int compactEditorWidth: 520
    readonly property int tagSearchWidth: 220
    readonly property int menuBarHeight: 26
    // A tap reaches this far beyond a small mark without moving anything.
    readonly property int hitSlop: 10

    // Windows and sheets, their first and smallest sizes.
    readonly property int mainWindowWidth: 760
    readonly property int mainWindowHeight: 640
    readonly property int mainWindowMinimumWidth: 480
    readonly property int mainWindowMinimumHeight: 420
    readonly property int miniWindowWidth: 360
    // Below any content the mini window has (its header, one row or the empty text, the play
    // button): it fits its content rather than leaving room empty under a single timer.
    readonly property int miniWindowMinimumHeight: 120
    // Without a screen to measure, the tallest the mini window grows.
    readonly property int miniWindowMaximumHeight: 480
    // What the mini window leaves free of the screen's height when it grows to show every timer.
    readonly property int miniScreenMargin: 24
    readonly property int imageViewerWidth: 900
    readonly property int imageViewerHeight: 680
    readonly property int imageViewerMinimumWidth: 360
    readonly property int imageViewerMinimumHeight: 280
    // Room under the image for its buttons.
    readonly property int imageViewerControlsHeight: 64
    readonly property int setupMaximumWidth: 520
    readonly property int settingsSheetHeight: 720
    readonly property int exportSheetWidth: 480
    readonly property int exportSheetHeight: 520
    readonly property int exportFormHeight: 340
    readonly property int exportPreviewWidth: 720
    readonly property int exportPreviewHeight: 620
    readonly property int exportImagePreviewWidth: 900
    readonly property int exportImagePreviewHeight: 700
    readonly property int shareSheetWidth: 440
    readonly property int shareSheetHeight: 330
    readonly property int settingsToastMaximumWidth: 460

    // The round start button, in the main window and in the mini window.
    readonly property int startButtonSize: 64
    readonly property int startButtonShadow: 4
    readonly property int miniStartButtonSize: 44
    readonly property int miniStartButtonShadow: 3

    // Toasts and the storage banner over the main list.
    readonly property int toastHeight: 48
    readonly property int compactToastInset: 10
    readonly property int bannerMinimumHeight: 44
    readonly property int bannerPadding: 10

    // A record's row: duration, time range and tag in columns, the comment and thumbnails under.
    readonly property int recordRowHeight: 28
    readonly property int recordCommentHeight: 20
    readonly property int durationColumnWidth: 50
    readonly property int timeRangeColumnWidth: 100
    readonly property int recordTagDotSize: 8
    readonly property int miniThumbnailSize: 14
    readonly property int miniThumbnailSpacing: 3

    // The mini window's header, rows and editor.
    readonly property int miniHeaderHeight: 30
    readonly property int miniHeaderInset: 10
    readonly property int miniHeaderButtonWidth: 20
    readonly property int miniRowHeight: 34
    readonly property int miniTagDotSize: 10
    readonly property int miniRowButtonWidth: 22
    readonly property int miniDropSymbolSize: 20
    readonly property int miniStopSymbolSize: 21
    readonly property int miniEditorHeight: 460

    // The record editor's width and the square on its stop button.
    readonly property int editorWidth: 440
    readonly property int stopMarkSize: 14

    // The history's columns of month and day numbers.
    readonly property int monthLabelWidth: 52
    readonly property int dayLabelWidth: 56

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
    readonly property int smallCaptionSize: 10
    // The big two-digit numbers beside the history's months and days.
    readonly property int historyNumeralSize: 44
    // The cross on the round discard button.
    readonly property int discardMarkSize: 18
    readonly property real sectionHeaderLetterSpacing: 0.4
    readonly property real settingsHeaderLetterSpacing: 0.5

    // Motion
    readonly property int pressDuration: 100
    readonly property int toastDuration: 300
    // A row that opens or closes (the history's calendar), and a list scrolled to a chosen item.
    readonly property int expandDuration: 300
    readonly property int scrollDuration: 150
    readonly property int toolTipDelay: 600
    // A pressed control shrinks and fades a little; one that cannot be used now is faded.
    readonly property real pressedScale: 0.95
    readonly property real pressedOpacity: 0.8
    readonly property real disabledOpacity: 0.5
    readonly property real disabledSymbolOpacity: 0.4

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
