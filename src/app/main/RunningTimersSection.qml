import QtQuick
import Quorva

// Every running timer in an editor that is always open. Rows are keyed by record, so an editor
// keeps its state while other timers start or stop. Nothing at all while no timer runs.
Column {
    id: section
    objectName: "runningSection"
    signal timerAlert(string title, string message)
    visible: timers.count > 0
    spacing: 0

    RunningTimersModel { id: timers }

    // A timer the user starts in this window takes the keys (its tag field) once the start has
    // worked, also when the disk had no room and the store keeps it for later; one started
    // elsewhere leaves them where they are (TagSelector sees to that). What was typed into
    // `typedAhead` meanwhile goes into the new editor as if typed there, Tabs and all. When no
    // timer came of it, what was typed is dropped, changing no record, and so is what is typed on
    // until the user acts anew (see TypedAhead): the keys of one go never reach another timer.
    property var idsBeforeStart: null
    property TypedAhead typedAhead: null
    function focusWhenStarted(result) {
        startingHere()
        if (result.done)
            startedHere(result.error)
        else
            result.finished.connect(error => section.startedHere(error))
    }
    function startingHere() {
        idsBeforeStart = timers.rows.map(row => row.recordId)
    }
    function takeTyped() {
        return typedAhead ? typedAhead.take() : [{ step: 0, text: "" }]
    }
    function startedHere(error) {
        const before = idsBeforeStart
        idsBeforeStart = null
        if (error === "" && before !== null) {
            for (let i = 0; i < rows.count; ++i) {
                const entry = rows.itemAt(i)
                if (entry && before.indexOf(entry.recordId) < 0) {
                    // After the start's other effects (a sheet closing hands the focus back).
                    Qt.callLater(() => {
                        if (!section)
                            return
                        if (entry && entry.editor && typeof entry.editor.focusTag === "function")
                            section.typeInto(entry.editor)
                        else
                            section.giveUpTyped()
                    })
                    return
                }
            }
        }
        giveUpTyped()
    }
    // The new editor's tag field takes the keys and the first part typed; each Tab typed after it
    // moves the keys on as it would have, and the text after it goes where they land.
    function typeInto(editor) {
        const parts = takeTyped()
        editor.focusTag(parts[0].text)
        for (let i = 1; i < parts.length; ++i) {
            const from = section.Window.activeFocusItem
            const next = from ? from.nextItemInFocusChain(parts[i].step > 0) : null
            if (!next)
                return
            next.forceActiveFocus(parts[i].step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            if (parts[i].text !== "" && typeof next.insert === "function" && !next.readOnly)
                next.insert(next.cursorPosition, parts[i].text)
        }
    }
    function giveUpTyped() {
        if (typedAhead)
            typedAhead.refuse()
    }


    // The keys were in the editor of a timer that has just stopped or gone, at `y` in the section.
    signal recordLeaving(string recordId, real y)
    Connections {
        target: timers
        function onRowsAboutToBeRemoved(parent, first, last) {
            const focused = section.Window.activeFocusItem
            for (let i = first; i <= last; ++i) {
                const entry = rows.itemAt(i)
                for (let up = focused; entry && up; up = up.parent) {
                    if (up === entry) {
                        section.recordLeaving(entry.recordId, entry.y)
                        return
                    }
                }
            }
        }
    }

    MainSectionHeader { width: section.width; title: "Running" }
    Repeater {
        id: rows
        model: timers
        delegate: Item {
            id: entry
            required property string recordId
            required property var record
            required property int index
            objectName: "runningTimerRow"
            readonly property Item editor: host.editor
            width: section.width
            height: host.height + 2 * Theme.mediumSpacing + (index < timers.count - 1 ? Theme.mediumSpacing : 0)
            Rectangle {
                x: Theme.pageMargin
                width: parent.width - 2 * Theme.pageMargin
                height: host.height + 2 * Theme.mediumSpacing
                radius: Theme.cardRadius
                color: Theme.cardBackground
            }
            MainEditorHost {
                id: host
                x: Theme.pageMargin + Theme.cardPadding
                y: Theme.mediumSpacing
                width: parent.width - 2 * (Theme.pageMargin + Theme.cardPadding)
                height: implicitHeight
                record: entry.record
                alwaysEditing: true
                // The section gives the keys to the timer started here (typeInto); a row that
                // appears later, its own start already over, takes none.
                tagFocusOnAppearing: false
                // On success the row goes with its timer, possibly before the answer arrives;
                // the editor waits on the command itself.
                deleteAction: record => App.commands.softDeleteRecord(record)
                onTimerAlert: (title, message) => section.timerAlert(title, message)
            }
        }
    }
}
