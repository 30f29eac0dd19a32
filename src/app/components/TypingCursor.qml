import QtQuick
import Quorva

// The text cursor of a field (its cursorDelegate): it blinks while the user types or moves it and
// for a few seconds after, then stays lit. A field that merely holds the focus, such as a running
// timer's tag field, so never redraws the window twice a second for as long as it stays open.
Rectangle {
    id: cursor
    objectName: "typingCursor"
    // The field makes its cursor as its own child.
    readonly property Item field: parent
    property bool lit: true
    readonly property bool blinking: quiet.running
    visible: field !== null && field.cursorVisible
    width: 1
    color: Theme.primaryText
    opacity: lit ? 1 : 0

    function wake() {
        lit = true
        quiet.restart()
        blink.restart()
    }
    Timer {
        id: blink
        interval: 530
        repeat: true
        running: quiet.running && cursor.field !== null && cursor.field.activeFocus
        onTriggered: cursor.lit = !cursor.lit
    }
    Timer {
        id: quiet
        interval: 5000
        onTriggered: cursor.lit = true
    }
    Connections {
        target: cursor.field
        ignoreUnknownSignals: true
        function onTextChanged() { cursor.wake() }
        function onCursorPositionChanged() { cursor.wake() }
        function onActiveFocusChanged() { cursor.wake() }
    }
    Component.onCompleted: wake()
}
