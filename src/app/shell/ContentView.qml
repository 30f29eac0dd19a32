import QtQuick
import QtQuick.Controls
import Quorva

// The main window's content: the running timers, today's records and the history in one scrolling
// column, the storage banner above, error and deletion toasts and the round start button over the
// bottom edge. The window around it owns the toolbar and the menus. A focus scope whose list holds
// the keyboard focus until a control takes it.
FocusScope {
    id: root
    objectName: "contentView"
    focus: true

    // The history section, placed under Today; the module's own unless another is given.
    property Component historyComponent: defaultHistory
    readonly property Item historySection: historySlot.item
    readonly property alias runningSection: running
    readonly property alias todaySection: today

    // The banner asks for the settings, where the unreadable files are listed.
    signal settingsRequested()
    // After a refresh has reloaded the data, the history reloads too.
    signal historyReloadRequested()
    // The history's share button: the frozen history for the report and export sheet.
    signal exportRequested(var snapshot)

    onHistoryReloadRequested: if (historySlot.item && historySlot.item.controller) historySlot.item.controller.reload()

    Component {
        id: defaultHistory
        HistorySection {
            id: history
            flickable: list
            onExportRequested: snapshot => root.exportRequested(snapshot)
            passEdge: step => root.passRowEdge(history, step)
            onRecordLeaving: (recordId, y, day) => root.keysAfterLeaving(recordId, history, y, true, day)
            onEditorLeft: (recordId, y) => root.keysAfterLeaving(recordId, history, y, false)
        }
    }

    // A record the keys were with has left its place `y` in `section` (a timer stopped or
    // discarded, its editor closed, or the record deleted: `gone`): once a frame has placed what
    // remains, the keys go to the record's own row, also one scrolled out of sight, in that section
    // first (also elsewhere: a stopped timer among today's records), else to the record row nearest
    // to where it was in the records grid `day` it was in (a history day card), else in that
    // section (sections above it may have changed too: a record of today leaves Today and the
    // history alike), else to the list. The row they go to is brought into sight. A deleted record's rows, which may linger until their section
    // reloads, are passed by. There Ctrl+Z undoes a deletion and Tab goes on. The section's rows
    // may be made again a few frames later (the history reloads once its editor has closed): for a
    // while the keys follow them, the list holding the keys until they are there, and only then go
    // to a row of another section. Keys taken elsewhere meanwhile stay there, also when they were
    // taken before the first frame came.
    function keysAfterLeaving(recordId, section, y, gone, day) {
        const window = root.Window.window
        if (!window)
            return
        let framesLeft = Theme.rowWaitFrames
        let placed = null
        let tried = false
        // Where the keys were as the record left, or where they were put since, and what holds it:
        // the keys fall back to one of those when the item that has them goes.
        let held = root.itemAndHolders(window.activeFocusItem)
        // Nothing of the user's holds the keys: the list, unless the user clicked into it, what
        // holds the section after the row they were on was made again, or where they fell back to.
        // Until the first frame they may also still be with the record (its row while a deletion
        // lets it linger, or the row its closed editor handed them back to). Anything else took
        // them after the record left, however soon: the user, or a timer started here whose tag
        // field took them before a busy machine drew the next frame.
        const unclaimed = () => {
            const item = window.activeFocusItem
            if (!item || item === window.contentItem)
                return true
            if (item === list)
                return !list.clickedInto
            for (let inside = section; inside; inside = inside.parent) {
                if (inside === item)
                    return true
            }
            return held.indexOf(item) >= 0 || (!tried && root.isInRowOf(recordId, item))
        }
        const look = () => {
            const last = --framesLeft <= 0
            if (!placed || !placed.activeFocus) {
                if (!unclaimed()) {
                    // The user has taken the keys elsewhere: they stay there.
                    window.frameSwapped.disconnect(look)
                    return
                }
                // The section's own rows first: today's records show in the history as well.
                const anywhere = last || section === running
                placed = (gone ? null : root.rowOf(recordId, section) || (anywhere ? root.rowOf(recordId, list.contentItem) : null))
                         || (day && root.contains(section, day) ? root.rowTakingPlace(day, y - day.mapToItem(section, 0, 0).y, recordId) : null)
                         || root.rowNear(section, y, gone ? recordId : "", anywhere)
                if (placed) {
                    placed.forceActiveFocus(Qt.OtherFocusReason)
                    held = root.itemAndHolders(placed)
                    list.reveal(placed, true)
                } else if (!tried)
                    list.forceActiveFocus(Qt.OtherFocusReason)
                tried = true
            } else {
                // The rows around it may still move (a day card that empties closes up).
                list.reveal(placed, true)
            }
            if (last)
                window.frameSwapped.disconnect(look)
            else
                window.update()
        }
        window.frameSwapped.connect(look)
        window.update()
    }
    // Up and Down on a record row go on across the sections as through one list: from Today's
    // last row to the history's first record, and back. Past the first and the last record the
    // key is spent: the list does not scroll on while the keys stay behind, where Return would
    // open a record out of sight.
    function passRowEdge(section, step) {
        const sections = []
        for (const item of [today, root.historySection]) {
            if (item && typeof item.focusEdge === "function")
                sections.push(item)
        }
        for (let at = sections.indexOf(section) + step; at >= 0 && at < sections.length; at += step) {
            if (sections[at].focusEdge(step))
                break
        }
        return true
    }
    // The record rows in `container`; with `hidden`, also those scrolled far enough out of sight to
    // have left the scene.
    function recordRows(container, hidden) {
        const found = []
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible && !hidden)
                    continue
                if (child.activeFocusOnTab && typeof child.recordId === "string")
                    found.push(child)
                else
                    walk(child)
            }
        }
        walk(container)
        return found
    }
    // The record's row, also one out of sight: the keys follow the record wherever the list was
    // scrolled meanwhile.
    function rowOf(recordId, container) {
        return recordRows(container, true).find(row => row.recordId === recordId) || null
    }
    // The item and every item it lies in.
    function itemAndHolders(item) {
        const found = []
        for (let up = item; up; up = up.parent)
            found.push(up)
        return found
    }
    // Whether `item` is a record row of the record, or inside one.
    function isInRowOf(recordId, item) {
        for (let up = item; up; up = up.parent) {
            if (up.activeFocusOnTab && up.recordId === recordId)
                return true
        }
        return false
    }
    function contains(container, item) {
        for (let up = item; up; up = up.parent) {
            if (up === container)
                return true
        }
        return false
    }
    // The row nearest to `y` in `section`, other than the rows of the record `passed`: one of the
    // section's own, or, when it has none and `anywhere` says so, of any section.
    function rowNear(section, y, passed, anywhere) {
        const own = recordRows(section).filter(row => row.recordId !== passed)
        const rows = own.length > 0 || !anywhere ? own : recordRows(list.contentItem).filter(row => row.recordId !== passed)
        let nearest = null
        let distance = Infinity
        for (const row of rows) {
            const away = Math.abs(row.mapToItem(section, 0, 0).y - y)
            if (away < distance) {
                nearest = row
                distance = away
            }
        }
        return nearest
    }

    // In a records grid, the row that takes the place `y` of the record `passed` (the one after
    // it), else the grid's last row.
    function rowTakingPlace(grid, y, passed) {
        const rows = recordRows(grid).filter(row => row.recordId !== passed)
        return rows.find(row => row.mapToItem(grid, 0, 0).y >= y) || (rows.length > 0 ? rows[rows.length - 1] : null)
    }

    function refresh() {
        const result = App.commands.loadData()
        result.finished.connect(() => root.historyReloadRequested())
    }
    function openNewTimer() {
        newTimer.active = true
        newTimer.item.open()
    }
    // An untagged timer started by the user here (the round button, Ctrl+N): it takes the keys, also
    // those typed before its field is there.
    function startTimerHere() {
        typedAhead.reset()
        typedAhead.forceActiveFocus()
        running.focusWhenStarted(App.commands.startTimer("", ""))
    }
    function showTimerAlert(title, message) {
        timerAlert.active = true
        timerAlert.item.show(title, message)
    }

    Shortcut {
        objectName: "refreshShortcut"
        sequences: ["Ctrl+R", "F5"]
        onActivated: root.refresh()
    }

    // Undo takes back the newest deletion while its card shows; a text field with the keys keeps
    // Ctrl+Z for its own typing.
    Shortcut {
        objectName: "undoDeleteShortcut"
        sequences: [StandardKey.Undo]
        enabled: deletions.count > 0
        onActivated: {
            const window = root.Window.window
            const keys = window ? window.activeFocusItem : null
            undoFollow.recordId = deletions.newestRecordId()
            undoFollow.section = [running, today, root.historySection].find(item => item && root.contains(item, keys)) || null
            undoFollow.keys = keys
            undoFollow.restart()
            deletions.undoNewest()
        }
    }
    // The record brought back by Ctrl+Z takes the keys once its row shows, in the section they were
    // in (a record of today shows in Today and in the history alike), and comes into sight. Keys the
    // user has moved meanwhile stay where they are.
    Timer {
        id: undoFollow
        property string recordId: ""
        property Item section: null
        property Item keys: null
        interval: Theme.undoFollowMs
        onTriggered: recordId = ""
        function look() {
            const window = root.Window.window
            const now = window ? window.activeFocusItem : null
            if (!window || (now !== keys && now !== list && now !== window.contentItem)) {
                recordId = ""
                return
            }
            const row = (section ? root.rowOf(recordId, section) : null) || root.rowOf(recordId, list.contentItem)
            if (!row)
                return
            recordId = ""
            stop()
            row.forceActiveFocus(Qt.OtherFocusReason)
            list.reveal(row, true)
        }
    }
    Connections {
        target: undoFollow.recordId !== "" ? root.Window.window : null
        function onFrameSwapped() { undoFollow.look() }
    }

    // The control that takes the keys comes into sight, so nobody types below the fold: a timer's
    // tag field after Ctrl+N, a record reached by Tab. A click focuses what is already in sight.
    // Keys that come back from a sheet or an alert that closed go back where they were without
    // moving the view: the list stays where the user left it. Qt hands them back in steps (to the
    // window's content, then to the item that had them), all before the next turn of the loop.
    property bool keysInPopup: false
    function inPopup(item) {
        for (let up = item; up; up = up.parent) {
            if (up === root.Overlay.overlay)
                return true
        }
        return false
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.window ? root.Window.window.activeFocusItem : null
            if (!item)
                return
            if (root.inPopup(item)) {
                root.keysInPopup = true
            } else if (root.keysInPopup) {
                Qt.callLater(() => {
                    if (root)
                        root.keysInPopup = false
                })
            } else if (item.focusReason !== Qt.MouseFocusReason) {
                // The view may be torn down before the loop turns (the window closing moves the
                // keys as its items go).
                Qt.callLater(() => {
                    if (list && item)
                        list.reveal(item)
                })
            }
        }
    }

    Component.onCompleted: App.commands.loadData()

    Rectangle {
        anchors.fill: parent
        color: Theme.groupedBackground
    }

    StorageWarningState { id: storageWarnings }

    StorageWarningBanner {
        id: banner
        visible: storageWarnings.visible
        width: parent.width
        height: visible ? implicitHeight : 0
        title: storageWarnings.title
        subtitle: storageWarnings.subtitle
        onActivated: root.settingsRequested()
    }

    Flickable {
        id: list
        objectName: "mainList"
        anchors.top: banner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // Nothing the user may press lies under a toast: while one shows, the list ends above the
        // toasts, and what it held there scrolls up into sight.
        anchors.bottomMargin: errors.count > 0 || deletions.count > 0 ? toasts.height + toasts.spacing : 0
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // The keyboard scrolls the list as in any desktop list: PageUp and PageDown a page less a
        // line, the arrows a line, Home and End to either end. A focused control that uses a key
        // (a text field's Home) keeps it; the others pass it on to the list.
        readonly property real lineStep: Theme.scrollLineStep
        focus: true
        // The list shows its ring while it holds keys that were handed to it rather than clicked
        // into it.
        property bool ringShown: false
        // The keys are the list's because the user clicked into it, not because what had them went.
        property bool clickedInto: false
        onActiveFocusChanged: {
            if (!activeFocus) {
                ringShown = false
                clickedInto = false
            }
        }
        // A toast that shows shortens the list: the row with the keys stays in sight above it.
        onHeightChanged: {
            const window = root.Window.window
            const keys = window ? window.activeFocusItem : null
            if (keys && typeof keys.recordId === "string" && keys.activeFocusOnTab && root.contains(list.contentItem, keys))
                list.reveal(keys)
        }
        function takeKeysShown() {
            forceActiveFocus(Qt.OtherFocusReason)
            ringShown = activeFocus
        }

        // Scrolls the least that shows `item`, one of the list's own, whole (its top, if taller),
        // and clear of the round button floating over the list's foot. A part that asks to be seen
        // whole (`revealsWhole`: a tag field with its suggestions) comes into sight with it.
        // With `hidden`, also an item that is out of the scene while it is out of sight (a history
        // row scrolled far away), which shows once it is scrolled to.
        function reveal(item, hidden) {
            let inside = item
            while (inside && inside !== list.contentItem) {
                if (inside.revealsWhole === true)
                    item = inside
                inside = inside.parent
            }
            if (!inside || !(item.visible || hidden === true))
                return
            const top = item.mapToItem(list.contentItem, 0, 0).y
            const bottom = top + item.height
            let target = list.contentY
            if (bottom > target + list.height - Theme.startButtonClearance)
                target = bottom - list.height + Theme.startButtonClearance
            if (top < target)
                target = top - Theme.mediumSpacing
            list.contentY = Math.max(0, Math.min(target, list.contentHeight - list.height))
        }
        Keys.onPressed: (event) => {
            if (event.modifiers & ~Qt.KeypadModifier)
                return
            const page = Math.max(list.lineStep, list.height - list.lineStep)
            const targets = {
                [Qt.Key_PageDown]: list.contentY + page,
                [Qt.Key_PageUp]: list.contentY - page,
                [Qt.Key_Down]: list.contentY + list.lineStep,
                [Qt.Key_Up]: list.contentY - list.lineStep,
                [Qt.Key_Home]: 0,
                [Qt.Key_End]: list.contentHeight,
            }
            if (!(event.key in targets))
                return
            list.contentY = Math.max(0, Math.min(targets[event.key], list.contentHeight - list.height))
            event.accepted = true
        }

        // A click on the list's background (beside and between the cards) gives the list the keys,
        // which a control pressed before (or one gone with its timer) held. The press goes on to the
        // list, so a drag there still scrolls it.
        MouseArea {
            objectName: "mainListBackground"
            z: -1
            width: list.contentWidth
            height: Math.max(list.contentHeight, list.height)
            onPressed: (mouse) => {
                list.forceActiveFocus(Qt.MouseFocusReason)
                list.clickedInto = list.activeFocus
                mouse.accepted = false
            }
        }

        Column {
            id: column
            width: list.width
            topPadding: Theme.mediumSpacing
            // The last rows can scroll up past the round button.
            bottomPadding: Theme.startButtonClearance
            spacing: Theme.spacing

            RunningTimersSection {
                id: running
                width: column.width
                typedAhead: typedAhead
                onRecordLeaving: (recordId, y) => root.keysAfterLeaving(recordId, running, y, false)
                onTimerAlert: (title, message) => root.showTimerAlert(title, message)
            }
            TodaySection {
                id: today
                width: column.width
                passEdge: step => root.passRowEdge(today, step)
                onRecordLeaving: (recordId, y) => root.keysAfterLeaving(recordId, today, y, true)
                onEditorLeft: (recordId, y) => root.keysAfterLeaving(recordId, today, y, false)
            }
            Loader {
                id: historySlot
                objectName: "historySlot"
                width: column.width
                active: root.historyComponent !== null
                sourceComponent: root.historyComponent
            }
        }
    }

    // The list's ring, around what it shows, above the rows.
    Rectangle {
        objectName: "mainListFocusRing"
        x: list.x
        y: list.y
        width: list.width
        height: list.height
        visible: list.ringShown && list.activeFocus
        color: "transparent"
        radius: Theme.cornerRadius
        border.width: Theme.focusRingWidth
        border.color: Theme.accent
    }

    TypedAhead {
        id: typedAhead
        objectName: "typedAhead"
        // Held back after a failed start, the keys go to the list once the user acts anew, with its
        // ring, so that the user sees where they are before typing on.
        onReleased: list.takeKeysShown()
    }

    Column {
        id: toasts
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: Theme.mediumSpacing
        ErrorToastContainer {
            id: errors
            width: toasts.width
            bottomPadding: ErrorToastPlacement.bottomPadding(deletions.count > 0)
        }
        DeletionToastContainer {
            id: deletions
            width: toasts.width
            visible: count > 0
        }
    }

    StopwatchButton {
        objectName: "floatingPlayButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.wideSpacing
        onClicked: root.startTimerHere()
    }

    // The sheet is made the first time it opens: the window's first frame does not wait for it.
    Loader {
        id: newTimer
        active: false
        sourceComponent: NewTimerSheet {
            onStarting: running.startingHere()
            onStartFinished: error => running.startedHere(error)
        }
    }
    // Made the first time a timer's command fails, as the sheet above.
    Loader {
        id: timerAlert
        active: false
        sourceComponent: Alert { objectName: "timerAlert" }
    }
}
