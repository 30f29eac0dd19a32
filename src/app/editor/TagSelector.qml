import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// A tag name field over a row of chips of the tags whose name contains the typed text. Down arrow
// moves from the field to the first chip, Left and Right between chips, Up back to the field; Tab
// passes the chips by. Clicking a chip, or Return or Space on it, puts its name into the field and
// the keys back into the field. Return in the field picks the suggested chip (drawn as a focused
// one): the tag the text names, else the first shown. Only the text is edited.
FocusScope {
    id: selector

    property string text
    // Most recently used first (the record editor), or as stored (the new-timer sheet).
    property bool byLastUse: true
    signal textEdited(string text)
    // The user is done with the name: Return in the field, or the keys went outside the selector
    // (Tab, a click elsewhere, another window). Moving between the field and the chips is not it.
    signal editingFinished()
    onActiveFocusChanged: if (!activeFocus) editingFinished()

    implicitWidth: Theme.fieldWidth
    implicitHeight: column.implicitHeight
    // The field's suggestions are of no use out of sight: a list brings the two into view together.
    readonly property bool revealsWhole: true

    function focusFirstTag() {
        if (tagModel.count === 0)
            return
        // After the field has given up its focus.
        afterSettling.run(() => selector.focusChip(0))
    }

    // The keys go to the name field.
    function focusField() {
        nameField.forceActiveFocus()
    }

    // Text typed for the field before it could take the keys, as if typed into it now.
    function typeIn(typed) {
        nameField.insert(nameField.cursorPosition, typed)
        selector.select(nameField.text)
    }

    function focusAfterField() {
        const next = nameField.nextItemInFocusChain(true)
        if (next && next !== nameField)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    function focusChip(row) {
        if (row < 0 || row >= chips.count)
            return false
        chips.positionViewAtIndex(row, ListView.Contain)
        const chip = chips.itemAtIndex(row)
        if (chip)
            chip.forceActiveFocus()
        chips.centre(row)
        return true
    }

    function select(name) {
        selector.text = name
        // Typing has replaced the field's own binding.
        if (nameField.text !== name)
            nameField.text = name
        selector.textEdited(name)
    }

    TagSelectorModel {
        id: tagModel
        text: selector.text
        byLastUse: selector.byLastUse
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Theme.fieldSpacing

        TextField {
            id: nameField
            objectName: "tagNameField"
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.tagFieldHeight
            placeholderText: "Tag name"
            font.pixelSize: Theme.bodySize
            cursorDelegate: TypingCursor {}
            text: selector.text
            focus: true
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onTextEdited: selector.select(text)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Down
                        && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))) {
                    nameField.focus = false
                    selector.focusFirstTag()
                    event.accepted = true
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    // Picks the suggested tag, or takes the name as it stands. The keys stay
                    // here: Tab goes on from this field, where a field without focus would leave
                    // it to the first control of the window.
                    const pick = tagModel.nameAt(tagModel.suggestedRow)
                    if (pick !== "" && pick !== nameField.text)
                        selector.select(pick)
                    else
                        selector.editingFinished()
                    event.accepted = true
                }
            }
        }

        ListView {
            id: chips
            objectName: "tagChips"
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.chipRowHeight
            // Also while the typed name matches no tag: what lies below stays in place.
            visible: tagModel.hasTags
            orientation: ListView.Horizontal
            spacing: Theme.smallSpacing
            clip: true
            model: tagModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: null

            function centre(row) {
                const chip = itemAtIndex(row)
                if (!chip)
                    return
                const target = Math.max(originX, Math.min(chip.x + chip.width / 2 - width / 2,
                                                          originX + contentWidth - width))
                scroll.to = target
                scroll.restart()
            }

            NumberAnimation {
                id: scroll
                target: chips
                property: "contentX"
                duration: Theme.scrollDuration
                easing.type: Easing.InOutQuad
            }

            delegate: Item {
                id: chip
                required property int index
                required property string tagId
                required property string name
                required property string tagColor
                required property string textColor
                required property bool selected
                readonly property color base: tagColor
                // The keys are on it, or Return in the field would pick it.
                readonly property bool marked: activeFocus || (nameField.activeFocus && index === tagModel.suggestedRow)

                objectName: "tagChip-" + name
                // A long name is shortened: the chip fits in the row, its end in sight.
                width: Math.min(label.implicitWidth + 2 * Theme.chipHorizontalPadding + 2, chips.width)
                height: label.implicitHeight + 2 * Theme.chipVerticalPadding + 2
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                // Reached with Down from the field: Tab goes from the field on to the comment,
                // not through every tag.
                activeFocusOnTab: false

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: Theme.cornerRadius
                    color: chip.selected ? chip.base
                                         : chip.marked ? Qt.rgba(chip.base.r, chip.base.g, chip.base.b, Theme.suggestedChipTint)
                                                            : "transparent"
                    border.color: chip.base
                    border.width: Theme.chipBorderWidth
                }
                Label {
                    id: label
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, chip.width - 2 * Theme.chipHorizontalPadding - 2)
                    text: chip.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.footnoteSize
                    color: chip.selected ? chip.textColor : Theme.fieldText
                }
                // Takes the press for itself: a handler that only watches it let the record row
                // under the editor sheet take the same click.
                TapHandler {
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: selector.select(chip.name)
                }
                // The picked name narrows the row, which may take this chip away: the keys go
                // back to the field, to type on or Tab on from.
                function pick() {
                    selector.select(chip.name)
                    nameField.forceActiveFocus()
                }
                Keys.onPressed: (event) => {
                    switch (event.key) {
                    case Qt.Key_Left:
                        event.accepted = selector.focusChip(chip.index - 1)
                        break
                    case Qt.Key_Right:
                        event.accepted = selector.focusChip(chip.index + 1)
                        break
                    case Qt.Key_Up:
                        nameField.forceActiveFocus()
                        event.accepted = true
                        break
                    case Qt.Key_Down:
                        event.accepted = true
                        break
                    // On from the selector as from its field: a chip is no stop of Tab's, and left
                    // to itself Tab would start again at the top of the window.
                    case Qt.Key_Tab:
                    case Qt.Key_Backtab:
                        if (event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier))
                            nameField.forceActiveFocus(Qt.BacktabFocusReason)
                        else
                            selector.focusAfterField()
                        event.accepted = true
                        break
                    case Qt.Key_Return:
                    case Qt.Key_Enter:
                    case Qt.Key_Space:
                        chip.pick()
                        event.accepted = true
                        break
                    default:
                        event.accepted = false
                    }
                }
            }
        }
    }

    // A selector that appears while the user types elsewhere (a timer started from the tray or
    // a shortcut adds an editor) leaves the keys where they are, so no text lands in its field.
    function takeFocusOnAppearing() {
        const current = selector.Window.activeFocusItem
        if (current && current !== nameField && "cursorPosition" in current && !current.readOnly)
            return
        nameField.forceActiveFocus()
    }

    // Runs its action twice deferred, once the other views of the same change have settled. A
    // timer of the selector's own, so that the wait ends with it: its row may be gone by then (a
    // timer stopped from the command line), and a call queued elsewhere would reach a view that no
    // longer is.
    Timer {
        id: afterSettling
        property int hopsLeft: 0
        property var action: null
        function run(what) {
            action = what
            hopsLeft = 2
            restart()
        }
        interval: 1
        onTriggered: {
            if (--hopsLeft > 0) {
                restart()
                return
            }
            const what = action
            action = null
            if (what)
                what()
        }
    }
    // Off where the owner hands the keys to a new selector itself, and must not find them taken by
    // one that appears late (a timer's row made after the keys went elsewhere).
    property bool focusOnAppearing: true
    Component.onCompleted: {
        if (focusOnAppearing)
            afterSettling.run(() => selector.takeFocusOnAppearing())
    }
}
