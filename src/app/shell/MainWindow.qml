import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The main window: the toolbar, the menu commands, and either the first-run storage setup or the
// main content.
ThemedWindow {
    id: window
    objectName: "mainWindow"
    title: "Quorva"
    width: Theme.mainWindowWidth
    height: Theme.mainWindowHeight
    minimumWidth: Theme.mainWindowMinimumWidth
    minimumHeight: Theme.mainWindowMinimumHeight
    visible: true
    color: Theme.groupedBackground
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize

    menuBar: MenuBar {
        objectName: "menuBar"
        font: window.font
        background: Rectangle {
            implicitHeight: Theme.menuBarHeight
            color: Theme.toolbarBackground
        }

        Menu {
            objectName: "fileMenu"
            title: "File"
            // Each command with its shortcut at the right, where desktop menus show it.
            delegate: MenuItem {
                id: menuItem
                objectName: action ? action.objectName + "Item" : ""
                contentItem: RowLayout {
                    spacing: Theme.largeSpacing
                    // A command that cannot run now is drawn as the desktop draws one.
                    Label {
                        objectName: "commandText"
                        Layout.fillWidth: true
                        text: menuItem.text
                        font: menuItem.font
                        color: !menuItem.enabled ? Theme.disabledText
                               : menuItem.highlighted ? menuItem.palette.highlightedText : menuItem.palette.text
                    }
                    Label {
                        objectName: "shortcutText"
                        text: menuItem.action && menuItem.action.shortcut ? String(menuItem.action.shortcut) : ""
                        font: menuItem.font
                        color: !menuItem.enabled ? Theme.disabledText
                               : menuItem.highlighted ? menuItem.palette.highlightedText : Theme.secondaryText
                    }
                }
            }
            // The rows are made the first time the menu opens, not with the window: its first frame
            // would wait for them. The commands' shortcuts work before that, from the actions.
            property bool filled: false
            onAboutToShow: {
                if (filled)
                    return
                filled = true
                insertAction(0, startTimerAction)
                insertAction(1, newTimerAction)
                insertAction(2, stopAllTimersAction)
                addAction(quitAction)
            }
            MenuSeparator {}
        }
    }

    // The File menu's commands.
    Action {
        id: startTimerAction
        objectName: "startTimerAction"
        text: "Start Timer"
        shortcut: "Ctrl+N"
        // No timer before the data folder is chosen: it would run on in the folder replaced.
        enabled: App.storageSetup.hasSelectedLocation
        // In the main content the new timer takes the keys.
        onTriggered: {
            if (content.item && typeof content.item.startTimerHere === "function")
                content.item.startTimerHere()
            else
                App.commands.startTimer("", "")
        }
    }
    Action {
        id: newTimerAction
        objectName: "newTimerAction"
        text: "New Timer…"
        shortcut: "Ctrl+Shift+N"
        enabled: content.item !== null && typeof content.item.openNewTimer === "function"
        onTriggered: content.item.openNewTimer()
    }
    Action {
        id: stopAllTimersAction
        objectName: "stopAllTimersAction"
        text: "Stop All Timers"
        shortcut: "Ctrl+."
        enabled: App.runningTimerCount > 0
        onTriggered: App.commands.stopAllTimers()
    }
    Action {
        id: quitAction
        objectName: "quitAction"
        text: "Quit"
        shortcut: "Ctrl+Q"
        onTriggered: Qt.quit()
    }

    header: MainToolbarView {
        objectName: "mainToolbar"
    }

    Loader {
        id: content
        objectName: "mainContent"
        anchors.fill: parent
        focus: true
        // The first run's view is named by file: only a run that shows it loads it.
        sourceComponent: App.storageSetup.hasSelectedLocation ? mainContent
                                                              : Qt.createComponent("StorageSetupView.qml")
    }

    Component {
        id: mainContent
        ContentView {
            id: contentView
            onSettingsRequested: App.requestOpenSettings()
            onExportRequested: snapshot => {
                exportSheet.active = true
                const sheet = exportSheet.item
                window.exportedHistory = contentView.historySection
                sheet.startDate = snapshot.startDate
                sheet.endDate = snapshot.endDate
                sheet.selectedTagIds = snapshot.selectedTagIds
                sheet.showUntagged = snapshot.showUntagged
                sheet.open()
            }
        }
    }

    // The sheets are made the first time they open, not with the window: its first frame would
    // wait for them, and most sessions never open them. They are named by file, so that their views
    // load then too rather than before the first frame.
    Loader {
        id: settingsSheet
        active: false
        source: "../settings/SettingsSheet.qml"
        function open() {
            active = true
            item.open()
        }
    }

    Loader {
        id: exportSheet
        active: false
        source: "../export/ExportSheet.qml"
    }
    // The history stays as it is while its export is open and reloads when it closes.
    property Item exportedHistory: null
    Connections {
        target: exportSheet.item
        function onClosed() {
            if (window.exportedHistory && window.exportedHistory.controller)
                window.exportedHistory.controller.exportOpen = false
            window.exportedHistory = null
        }
    }

    Connections {
        target: App
        function onOpenSettingsRequested() {
            if (App.storageSetup.hasSelectedLocation)
                settingsSheet.open()
        }
    }

    Shortcut {
        // The desktop convention for preferences.
        sequence: "Ctrl+,"
        enabled: App.storageSetup.hasSelectedLocation
        onActivated: App.requestOpenSettings()
    }

    // A quit while the data folder holds back changes asks first, in this window even when the quit
    // came from the mini window with this one hidden.
    Alert {
        id: quitAlert
        objectName: "quitAlert"
        title: "Quit Quorva?"
        message: App.quitGuard.message
        followsMessage: true
        confirmText: "Quit Anyway"
        cancelText: "Keep Quorva Open"
        // Return and Escape keep the program open: quitting takes a click, or Tab and then Return.
        irreversible: true
        onAccepted: App.quitGuard.quitKeepingChanges()
        onRejected: App.quitGuard.keepOpen()
    }
    Connections {
        target: App.quitGuard
        function onAskingChanged() {
            if (App.quitGuard.asking) {
                window.show()
                window.raise()
                window.requestActivate()
            }
        }
    }

    onClosing: function (close) {
        // With the tray icon the application lives on in the system tray.
        if (App.closingHidesWindow()) {
            close.accepted = false
            window.hide()
        } else {
            Qt.quit()
        }
    }
}
