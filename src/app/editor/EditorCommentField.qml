import QtQuick
import QtQuick.Controls
import Quorva

// A comment field that grows with its text from 44 to 200 points and scrolls beyond that. Tab
// leaves the field instead of inserting a tab; pasted tabs stay. With a maximum length, keys and
// pastes that would go beyond it are refused or cut before the text takes them (laying out a huge
// paste first would hold the window for minutes), and `refused` tells.
Rectangle {
    id: field

    property string text
    property string placeholder: "Comment"
    property int maxHeight: Theme.commentMaxHeight
    // The height the text wants, capped at maxHeight, in whole points.
    readonly property int wantedHeight: Math.min(Math.ceil(area.implicitHeight), maxHeight)
    readonly property alias textArea: area
    // 0: no limit.
    property int maximumLength: 0
    // The clipboard's text cut to the given room; the host reads the clipboard.
    property var clipboardTextWithin: null
    signal textEdited(string text)
    signal refused()

    implicitWidth: Theme.fieldWidth
    implicitHeight: Math.max(Theme.commentMinHeight, wantedHeight) + 2 * Theme.fieldPadding
    radius: Theme.cornerRadius
    color: Theme.fieldBackground
    border.color: Theme.fieldBorder
    border.width: 1

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.margins: Theme.fieldPadding
        clip: true
        contentWidth: width
        contentHeight: area.implicitHeight
        interactive: area.implicitHeight > field.maxHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: flick.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        TextArea.flickable: TextArea {
            id: area
            objectName: "commentTextArea"
            text: field.text
            placeholderText: field.placeholder
            placeholderTextColor: Theme.secondaryText
            wrapMode: TextEdit.Wrap
            padding: 0
            topPadding: Theme.tinySpacing
            bottomPadding: Theme.tinySpacing
            background: null
            font.pixelSize: Theme.bodySize
            cursorDelegate: TypingCursor {}
            onTextChanged: if (text !== field.text) field.textEdited(text)
            Keys.onPressed: (event) => {
                if (field.maximumLength <= 0)
                    return
                const room = field.maximumLength - (area.length - area.selectedText.length)
                if (event.matches(StandardKey.Paste) && field.clipboardTextWithin) {
                    event.accepted = true
                    const pasted = field.clipboardTextWithin(room)
                    if (area.selectedText.length > 0)
                        area.remove(area.selectionStart, area.selectionEnd)
                    area.insert(area.cursorPosition, pasted)
                } else if (event.text.length > 0 && !(event.modifiers & Qt.ControlModifier)
                           && event.key !== Qt.Key_Backspace && event.key !== Qt.Key_Delete
                           && event.key !== Qt.Key_Escape && event.key !== Qt.Key_Tab
                           && event.text.length > room) {
                    event.accepted = true
                    field.refused()
                }
            }
            Keys.onTabPressed: (event) => {
                const next = area.nextItemInFocusChain(true)
                area.focus = false
                if (next && next !== area)
                    next.forceActiveFocus(Qt.TabFocusReason)
                event.accepted = true
            }
        }
    }
}
