import QtQuick

// Holds what is typed between a start here and its timer's field taking the keys: a start takes a
// moment, keys typed in one go with Ctrl+N do not wait for it, and they belong to the new timer,
// not to the one whose field had the keys before. A Tab or Shift+Tab typed meanwhile keeps its
// place, so that the text after it reaches the control it leads to (the new timer's comment).
TextInput {
    id: typed
    width: 0
    height: 0
    opacity: 0
    activeFocusOnTab: false
    // The text's length at each Tab (step 1) and Shift+Tab (step -1) typed.
    property var moves: []

    function reset() {
        clear()
        moves = []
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

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
            return
        const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier)
        typed.moves = typed.moves.concat([{ at: typed.text.length, step: back ? -1 : 1 }])
        event.accepted = true
    }
}
