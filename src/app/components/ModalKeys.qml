import QtQuick
import QtQuick.Templates as T

// The keys of a window while one of its modal popups (the one Sheet, the one Alert) is open: they
// stay in the popup, or in a popup opened over it, also when a view behind asks for them (a timer
// row made anew by a reload focuses its tag field), so nothing typed lands behind the popup: the
// popup in front takes them back, so Escape still closes the topmost. When the popup closes they
// go back to the item that had them before it opened, ringed as after Tab: the user sees where
// Return and Space now go.
//   Popup { id: sheet; readonly property ModalKeys modalKeys: ModalKeys { popup: sheet } }
QtObject {
    id: keys

    required property T.Popup popup
    // Where the keys were when the popup opened, and where they last were inside it.
    property Item before: null
    property Item inside: null

    readonly property Item popupItem: popup.contentItem ? popup.contentItem.parent : null
    readonly property var window: popup.contentItem ? popup.contentItem.Window.window : null

    function holds(container, item) {
        for (let up = item; up; up = up.parent) {
            if (up === container)
                return true
        }
        return false
    }

    // An item in any popup of the window: this one, one over it or a menu of its own.
    function inPopups(item) {
        return keys.popup.parent !== null && holds(keys.popup.parent, item)
    }

    // Whether another popup shows in front of this one: the overlay stacks them in the order they
    // opened, each over the dim of its own.
    function covered() {
        const overlay = keys.popupItem ? keys.popupItem.parent : null
        if (!overlay)
            return false
        const stack = overlay.children
        let above = false
        for (let i = 0; i < stack.length; ++i) {
            if (above && stack[i].visible)
                return true
            if (stack[i] === keys.popupItem)
                above = true
        }
        return false
    }

    function keepKeys() {
        const item = keys.window ? keys.window.activeFocusItem : null
        if (!item || !keys.popup.visible)
            return
        if (holds(keys.popupItem, item)) {
            keys.inside = item
            return
        }
        // The popup in front takes them back: the keys, Escape among them, are the front one's.
        if (inPopups(item) || covered())
            return
        const back = keys.inside && keys.inside.visible && holds(keys.popupItem, keys.inside)
                     ? keys.inside : keys.popup.contentItem
        back.forceActiveFocus(Qt.PopupFocusReason)
    }

    property Connections focusWatch: Connections {
        target: keys.popup.visible ? keys.window : null
        function onActiveFocusItemChanged() { keys.keepKeys() }
    }

    property Connections openings: Connections {
        target: keys.popup
        function onAboutToShow() {
            const item = keys.window ? keys.window.activeFocusItem : null
            // Also an item of the popup this one opens over (an alert over a sheet).
            keys.before = item && !keys.holds(keys.popupItem, item) ? item : null
            keys.inside = null
        }
        function onClosed() {
            const item = keys.before
            keys.before = null
            keys.inside = null
            if (!item || !item.visible || !item.enabled)
                return
            // A text field keeps its cursor as it was; anything else shows the keyboard's ring, also
            // when the popup has handed the keys back by itself already.
            if ("cursorPosition" in item)
                item.forceActiveFocus(Qt.PopupFocusReason)
            else if (item.activeFocus && "focusReason" in item)
                item.focusReason = Qt.TabFocusReason
            else
                item.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
