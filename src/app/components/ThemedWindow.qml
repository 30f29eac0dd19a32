import QtQuick
import QtQuick.Controls
import Quorva

// A top-level window whose controls all take their colours from the system palette. Qt Quick
// Controls otherwise give some kinds of control (menu bars, text areas, buttons, switches, combo
// boxes) the platform theme's palette for that kind, which does not follow an application palette
// set at start-up and so kept black text on a dark window.
ApplicationWindow {
    palette.window: Theme.palette.window
    palette.windowText: Theme.palette.windowText
    palette.base: Theme.palette.base
    palette.alternateBase: Theme.palette.alternateBase
    palette.text: Theme.palette.text
    palette.button: Theme.palette.button
    palette.buttonText: Theme.palette.buttonText
    // The accent, not the platform's blue: a switch that is on, a selection and a focus ring take
    // the colour of every other accent.
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.accentText
    palette.placeholderText: Theme.palette.placeholderText
    palette.light: Theme.palette.light
    palette.midlight: Theme.palette.midlight
    palette.mid: Theme.palette.mid
    palette.dark: Theme.palette.dark
    palette.shadow: Theme.palette.shadow
    palette.toolTipBase: Theme.palette.toolTipBase
    palette.toolTipText: Theme.palette.toolTipText
    palette.link: Theme.palette.link
    palette.disabled.windowText: Theme.disabledPalette.windowText
    palette.disabled.text: Theme.disabledPalette.text
    palette.disabled.buttonText: Theme.disabledPalette.buttonText
}
