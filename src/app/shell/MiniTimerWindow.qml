import QtQuick
import QtQuick.Window
import Quorva

// The small always-on-top window with the running timers. The window manager (MiniWindowManager)
// makes it frameless and floating and places it; its background drags it around.
ThemedWindow {
    id: window
    objectName: "miniTimerWindow"
    title: "Quorva"
    width: Theme.miniWindowWidth
    // The window fits its content, every running timer shown, up to the height of the screen.
    readonly property real fittingHeight: Math.max(Theme.miniWindowMinimumHeight,
                                                   Math.min(Screen.desktopAvailableHeight > 0
                                                                ? Screen.desktopAvailableHeight - 2 * Theme.miniScreenMargin
                                                                : Theme.miniWindowMaximumHeight,
                                                            Math.ceil(view.implicitHeight)))
    height: Theme.miniWindowMinimumHeight
    Component.onCompleted: height = fittingHeight
    // While the pointer is over the list, the window grows and shrinks at its top, so the play button
    // at its foot stays under the pointer; otherwise, and into or out of a timer's editor, at its foot.
    property bool showedList: true
    onFittingHeightChanged: {
        const list = view.editingRecordId === ""
        if (view.pointerInside && list && showedList)
            setGeometry(x, y + height - fittingHeight, width, fittingHeight)
        else
            height = fittingHeight
        showedList = list
    }
    color: Theme.groupedBackground
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize

    // Frameless: the background is the handle to move the window by.
    DragHandler {
        target: null
        onActiveChanged: if (active) window.startSystemMove()
    }

    // Quit from here as from the main window's File menu.
    Shortcut {
        objectName: "miniQuitShortcut"
        sequence: "Ctrl+Q"
        onActivated: Qt.quit()
    }

    // A new timer from here as from the main window's File menu, as the play button starts one.
    Shortcut {
        objectName: "miniStartTimerShortcut"
        sequence: "Ctrl+N"
        onActivated: App.commands.startTimer("", "")
    }

    MiniTimerView {
        id: view
        anchors.fill: parent
        onCloseRequested: App.miniWindow.toggle()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: Theme.separator
        radius: 0
    }
}
