import QtQuick
import Quorva

// Holds what is typed between a start here and its timer's field taking the keys: a start takes a
// moment, keys typed in one go with Ctrl+N do not wait for it, and they belong to the new timer,
// not to the one whose field had the keys before. A Tab or Shift+Tab typed meanwhile keeps its
// place, so that the text after it reaches the control it leads to (the new timer's comment).
//
// When no timer came of the start, the keys typed on in the same go were meant for it, not for
// whatever a Tab would reach from the list: the holder keeps taking every key and drops it until the
// user acts anew (Escape, a click elsewhere, or a pause once the failure shows), and then hands the
// keys on with `released`.
TextInput {
    id: typed
    width: 0
    height: 0
    opacity: 0
    activeFocusOnTab: false
    // The text's length at each Tab (step 1) and Shift+Tab (step -1) typed.
    property var moves: []
    // Every key is dropped: the start these keys were typed for has failed.
    property bool refusing: false
    // The view clock's time of the last key dropped.
    property real lastKeyMs: 0
    // The keys may go elsewhere now: the user paused or pressed Escape while they were refused.
    signal released()

    function reset() {
        clear()
        moves = []
        refusing = false
    }
    // What was typed, in parts: the first for the field that takes the keys, each further one with
    // the step of the Tab typed before it. Empties the holder.
    function take() {
        const parts = [{ step: 0, text: "" }]
        let from = 0
        for (const move of moves) {
            const at = Math.min(Math.max(move.at, from), text.length)
            parts[parts.length - 1].text = text.slice(from, at)
            parts.push({ step: move.step, text: "" })
            from = at
        }
        parts[parts.length - 1].text = text.slice(from)
        reset()
        return parts
    }
    // Drops what was typed and every key after it, while the holder keeps the keys.
    function refuse() {
        reset()
        lastKeyMs = Clock.nowMs
        refusing = activeFocus
    }
    function release() {
        refusing = false
        released()
    }
    // A click elsewhere, or another start, takes the keys: nothing is held back any more.
    onActiveFocusChanged: if (!activeFocus) refusing = false

    Connections {
        target: typed.refusing ? Clock : null
        function onTick() {
            if (Clock.nowMs - typed.lastKeyMs >= Theme.refusedKeysPauseMs)
                typed.release()
        }
    }

    Keys.onPressed: event => {
        if (typed.refusing) {
            // Modifiers alone are no key typed: a pause goes on while Shift is held.
            if (event.key === Qt.Key_Shift || event.key === Qt.Key_Control || event.key === Qt.Key_Alt
                    || event.key === Qt.Key_Meta)
                return
            event.accepted = true
            typed.lastKeyMs = Clock.nowMs
            if (event.key === Qt.Key_Escape)
                typed.release()
            return
        }
        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
            return
        const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier)
        typed.moves = typed.moves.concat([{ at: typed.text.length, step: back ? -1 : 1 }])
        event.accepted = true
    }
}
