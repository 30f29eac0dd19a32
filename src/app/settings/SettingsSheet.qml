import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The settings sheet: tags, data import and export, the data folder, storage problems, updates,
// the menu-bar icon and the version. Open it with open(); it works on the installed App context.
Sheet {
    id: sheet

    readonly property SettingsController controller: SettingsController {}

    objectName: "settingsSheet"
    contentPadding: 0
    title: "Settings"
    confirmText: "Done"
    preferredHeight: Theme.settingsSheetHeight
    onConfirmed: close()
    onAboutToShow: {
        controller.reset()
        scroll.contentItem.contentY = 0
    }

    // The message lines sit far below the buttons whose outcome they tell (an import, a folder
    // change, a refused deletion): a new message is scrolled into view once a frame has laid it out.
    property Item revealing: null
    function reveal(line) {
        revealing = line
        if (scroll.Window.window)
            scroll.Window.window.update()
    }
    Connections {
        target: sheet.revealing ? scroll.Window.window : null
        function onAfterAnimating() {
            const line = sheet.revealing
            sheet.revealing = null
            const flick = scroll.contentItem
            if (!line.visible || !flick)
                return
            const top = line.mapToItem(flick.contentItem, 0, 0).y - Theme.spacing
            const bottom = top + line.height + 2 * Theme.spacing
            const maxY = Math.max(0, flick.contentHeight - flick.height)
            if (bottom > flick.contentY + flick.height)
                flick.contentY = Math.min(maxY, bottom - flick.height)
            else if (top < flick.contentY)
                flick.contentY = Math.max(0, top)
        }
    }
    // The control the keys move to comes into sight (Tab past the last row shown). Keys handed back
    // to a control after an alert leave the sheet where the user left it while the control shows
    // there at all: the pointer stays over what it was over.
    property bool keysHandedBack: false
    function showsPart(item) {
        const flick = scroll.contentItem
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        return top < flick.contentY + flick.height && top + item.height > flick.contentY
    }
    Connections {
        target: sheet.visible ? scroll.Window.window : null
        function onActiveFocusItemChanged() {
            const focused = scroll.Window.window.activeFocusItem
            if (sheet.keysHandedBack && focused && sheet.showsPart(focused))
                return
            // The list holds the keys only for the moment between a row gone with them and the row
            // in its place taking them (keepKeysAt).
            if (focused === tagList)
                return
            for (let up = focused; up; up = up.parent) {
                if (up === scroll.contentItem) {
                    sheet.reveal(focused)
                    return
                }
            }
        }
    }
    Connections {
        target: sheet.controller.messages
        function onErrorMessageChanged() {
            if (sheet.controller.messages.errorMessage.length > 0)
                sheet.reveal(errorLine)
        }
        function onImportMessageChanged() {
            if (sheet.controller.messages.importMessage.length > 0)
                sheet.reveal(importLine)
        }
    }

    ScrollView {
        id: scroll
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.objectName: "settingsScrollBar"

        ColumnLayout {
            width: scroll.availableWidth - 4 * Theme.spacing
            x: 2 * Theme.spacing
            spacing: 2 * Theme.spacing

            Item { Layout.preferredHeight: Theme.tightSpacing }

            SettingsSection {
                id: tagsSection
                objectName: "settingsTagsSection"
                header: "Tags"
                footer: sheet.controller.tags.footer
                footerName: sheet.controller.tags.footerName

                // Every tag in place, like the sheet's other rows: the sheet scrolls, never a list
                // of its own, in which tags past its edge looked lost. Only the rows in sight are
                // made, so that thousands of tags open as quickly as ten: the list is as tall as the
                // part of the rows that the sheet shows, lies over that part and scrolls with it.
                Item {
                    id: tagRows
                    Layout.fillWidth: true
                    Layout.preferredHeight: tagList.count * Theme.rowHeight

                    readonly property Flickable sheetList: scroll.contentItem
                    // Where the rows begin in the sheet's content, once the sheet has laid it out.
                    readonly property real rowsTop: {
                        sheetList.contentHeight
                        tagsSection.y
                        y
                        return mapToItem(sheetList.contentItem, 0, 0).y
                    }

                    ListView {
                        id: tagList
                        objectName: "settingsTagList"
                        width: parent.width
                        height: Math.min(parent.height, tagRows.sheetList.height)
                        y: Math.max(0, Math.min(tagRows.sheetList.contentY - tagRows.rowsTop, parent.height - height))
                        // The view moves itself at times (to its start when its rows change), which
                        // would show other tags than those of the sheet's place, under the pointer:
                        // it is put back at once.
                        readonly property real placeY: originY + y
                        function keepPlace() {
                            if (contentY !== placeY)
                                contentY = placeY
                        }
                        onPlaceYChanged: keepPlace()
                        onContentYChanged: keepPlace()
                        Component.onCompleted: keepPlace()
                        interactive: false
                        clip: true
                        // No current row: a list with one gives it the keys and scrolls to it
                        // whenever the tags change, and the sheet would follow.
                        currentIndex: -1
                        keyNavigationEnabled: false
                        highlightFollowsCurrentItem: false
                        model: sheet.controller.tags
                        // A row the keys were on has moved away with its tag (archived, renamed,
                        // deleted): they stay at its place, on the same button of the row now there.
                        // `back`: the keys are handed back to where they were (after an alert, or
                        // a row gone under them), and the sheet keeps its place (keysHandedBack).
                        function keepKeysAt(index, button, back) {
                            Qt.callLater(() => {
                                if (!tagList)
                                    return
                                const row = tagList.itemAtIndex(Math.min(index, tagList.count - 1))
                                const target = row ? row.button(button) : null
                                if (!target || !target.visible || !target.enabled)
                                    return
                                sheet.keysHandedBack = back === true
                                target.forceActiveFocus(Qt.TabFocusReason)
                                sheet.keysHandedBack = false
                            })
                        }
                        // The tag whose Delete alert has just closed, and its row's place: when it
                        // leaves the list (its deletion written) with the keys on its row, they go
                        // to the row now in its place. Forgotten once the keys are elsewhere.
                        property var leaving: null
                        onCountChanged: {
                            if (!leaving || indexOfTag(leaving.tagId) >= 0)
                                return
                            const gone = leaving
                            leaving = null
                            const keys = Window.window ? Window.window.activeFocusItem : null
                            if (keys === tagList || (keys && keys.objectName === "tagDeleteButton"))
                                keepKeysAt(gone.index, "tagDeleteButton", true)
                        }
                        // The place of the tag's row, -1 when the list shows none.
                        function indexOfTag(tagId) {
                            for (let i = 0; i < tagList.count; ++i) {
                                const row = tagList.itemAtIndex(i)
                                if (row && row.tagId === tagId)
                                    return i
                            }
                            return -1
                        }
                        delegate: SettingsTagRow {
                            width: ListView.view.width
                            tags: sheet.controller.tags
                            onRemovedWithKeys: (index, button) => tagList.keepKeysAt(index, button, true)
                        }
                    }
                }
                SettingsRowButton {
                    objectName: "addTagButton"
                    text: "Add Tag"
                    symbol: "+"
                    titleColor: Theme.accent
                    separator: false
                    enabled: sheet.controller.tags.canAddTags
                    onClicked: addTagSheet.open()
                }
            }

            SettingsSection {
                objectName: "settingsDataSection"
                header: "Data"

                SettingsRowButton {
                    objectName: "importHeyButton"
                    text: "Import from HEY"
                    titleColor: Theme.accent
                    enabled: !sheet.controller.importFlow.running
                    onClicked: if (sheet.controller.importFlow.startImport("hey")) importDialog.open()
                }
                SettingsRowButton {
                    objectName: "importTogglButton"
                    text: "Import from Toggl"
                    titleColor: Theme.accent
                    enabled: !sheet.controller.importFlow.running
                    onClicked: if (sheet.controller.importFlow.startImport("toggl")) importDialog.open()
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Theme.rowHeight
                    Label {
                        Layout.fillWidth: true
                        text: "Export Format"
                        font.pixelSize: Theme.bodySize
                    }
                    ComboBox {
                        objectName: "exportFormatPicker"
                        model: [{ value: "quorva", text: "CSV" }, { value: "toggl", text: "Toggl" }]
                        textRole: "text"
                        valueRole: "value"
                        currentIndex: sheet.controller.exportLayout === "toggl" ? 1 : 0
                        onActivated: sheet.controller.exportLayout = currentValue
                        FocusRing {}
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.separator
                }
                SettingsRowButton {
                    objectName: "exportButton"
                    text: sheet.controller.exportButtonText
                    titleColor: Theme.accent
                    onClicked: exportForm.open()
                }
                SettingsRowButton {
                    objectName: "dataFolderButton"
                    text: "Data Folder"
                    detail: sheet.controller.storagePath
                    symbol: "Change\u2026"
                    onClicked: folderDialog.open()
                }
                SettingsRowButton {
                    objectName: "copyPathButton"
                    text: "Copy Path"
                    separator: false
                    onClicked: sheet.controller.copyPath()
                }
            }

            SettingsStorageProblems {
                objectName: "storageProblemsSection"
                visible: sheet.controller.storageProblems.length > 0
                problems: sheet.controller.storageProblems
                onCopyRequested: path => sheet.controller.copyText(path)
            }

            SettingsSection {
                objectName: "settingsUpdatesSection"
                visible: sheet.controller.updatesAvailable
                header: "Updates"
                footer: sheet.controller.updatesFooter

                Switch {
                    objectName: "checkForUpdatesToggle"
                    Layout.fillWidth: true
                    // Flush with the titles and trailing symbols of the other sections' rows.
                    leftPadding: 0
                    rightPadding: 0
                    text: "Check for updates"
                    LayoutMirroring.enabled: true
                    checked: sheet.controller.checkForUpdates
                    onToggled: sheet.controller.checkForUpdates = checked
                    // The style's own mark of focus is too faint to find: the rows' ring.
                    FocusRing { radius: Theme.smallRadius + Theme.focusRingOffset }
                }
            }

            SettingsSection {
                objectName: "settingsTraySection"
                header: "System tray"
                footer: "A play symbol in the system tray. Click it to show or hide the mini timer window; right-click for quick start and stop."

                Switch {
                    objectName: "showTrayIconToggle"
                    Layout.fillWidth: true
                    // Flush with the titles and trailing symbols of the other sections' rows.
                    leftPadding: 0
                    rightPadding: 0
                    text: "Show tray icon"
                    LayoutMirroring.enabled: true
                    checked: sheet.controller.showTrayIcon
                    onToggled: sheet.controller.showTrayIcon = checked
                    // The style's own mark of focus is too faint to find: the rows' ring.
                    FocusRing { radius: Theme.smallRadius + Theme.focusRingOffset }
                }
            }

            SettingsSection {
                id: errorLine
                objectName: "settingsErrorLine"
                visible: sheet.controller.messages.errorMessage.length > 0
                Label {
                    objectName: "settingsErrorText"
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.smallSpacing
                    Layout.bottomMargin: Theme.smallSpacing
                    text: sheet.controller.messages.errorMessage
                    color: Theme.destructive
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodySize
                }
            }

            SettingsSection {
                id: importLine
                objectName: "settingsImportLine"
                visible: sheet.controller.messages.importMessage.length > 0
                Label {
                    objectName: "settingsImportText"
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.smallSpacing
                    Layout.bottomMargin: Theme.smallSpacing
                    text: sheet.controller.messages.importMessage
                    color: Theme.successText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodySize
                }
            }

            SettingsSection {
                objectName: "settingsAboutSection"
                header: "About"

                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Theme.rowHeight
                    Label {
                        Layout.fillWidth: true
                        text: "Version"
                        font.pixelSize: Theme.bodySize
                    }
                    Label {
                        objectName: "settingsVersion"
                        text: sheet.controller.version
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize
                    }
                }
                SettingsRowButton {
                    objectName: "settingsUpdateAvailableRow"
                    visible: sheet.controller.availableVersion.length > 0
                    text: "Update available"
                    detail: sheet.controller.availableVersion
                    symbol: "\u2197"
                    separator: false
                    onClicked: sheet.controller.openDownloadsPage()
                }
            }

            Item { Layout.preferredHeight: Theme.spacing }
        }
    }

    SettingsToasts {
        notices: sheet.controller.notices
        onDismissed: noticeId => sheet.controller.dismissNotice(noticeId)
    }

    SettingsProgressOverlay {
        objectName: "importProgressOverlay"
        visible: sheet.controller.importFlow.running
        text: sheet.controller.importFlow.progressText
    }

    Alert {
        id: deleteTagAlert
        objectName: "deleteTagAlert"
        property string tagId
        // Where the tag's row was when the alert opened.
        property int rowIndex: -1
        confirmText: "Delete"
        cancelText: "Cancel"
        destructive: true
        irreversible: true
        onAccepted: {
            tagList.leaving = { tagId: tagId, index: rowIndex }
            sheet.controller.tags.deleteTag(tagId)
        }
        // However it was opened (a click or the keys) and answered, the keys go back to the Delete
        // button of the tag's row, or of the row now in its place once the tag is gone, ringed: Tab
        // goes on from there, not from the sheet's first control. A row that leaves later with the
        // keys on it hands them on itself (keepKeysAt).
        onClosed: {
            const id = tagId
            const index = rowIndex
            Qt.callLater(() => {
                if (!tagList)
                    return
                const now = tagList.indexOfTag(id)
                tagList.keepKeysAt(now >= 0 ? now : index, "tagDeleteButton", true)
            })
        }
    }

    Connections {
        target: sheet.controller.tags
        function onDeletionConfirmationRequested(tagId, title, message) {
            deleteTagAlert.tagId = tagId
            deleteTagAlert.rowIndex = tagList.indexOfTag(tagId)
            deleteTagAlert.title = title
            deleteTagAlert.message = message
            deleteTagAlert.open()
        }
    }

    AddTagSheet {
        id: addTagSheet
    }

    SettingsExportForm {
        id: exportForm
        layout: sheet.controller.exportLayout
        settings: sheet.controller
    }

    FolderPicker {
        id: folderDialog
        objectName: "dataFolderDialog"
        // Beside the data folder, never inside it: its "records" must not be the folder at hand.
        startFolder: sheet.controller.storageFolder.toString().length > 0 ? sheet.controller.folderPickerStart() : ""
        title: "Choose the Data Folder"
        onAccepted: folder => sheet.controller.handleFolderSelected(folder)
    }

    FilePicker {
        id: importDialog
        objectName: "importFilePicker"
        title: "Import from " + sheet.controller.importFlow.formatLabel
        mode: FilePicker.OpenFile
        rememberAs: "imports"
        nameFilters: ["CSV files (*.csv)", "All files (*)"]
        onAccepted: urls => sheet.controller.importFlow.importFiles(urls)
    }
}
