import QtQuick
import QtQuick.Controls
import Quorva

// The history's tag filter: a search field, the "show all" / "hide unselected" link and the
// chips. A click toggles one chip; a drag of five points or more across the chips selects (or,
// when it starts on a selected chip, deselects) the whole run between its first chip and the chip
// under the pointer. Each tag chip's menu renames, archives or deletes its tag.
Column {
    id: tagFilter
    objectName: "tagFilter"
    required property TagFilterController filter
    // Read once per change for all chips.
    readonly property var chipsByKey: filter.chipsByKey
    spacing: Theme.mediumSpacing

    // The tag whose menu is open.
    property string menuTagId
    property string menuTagName
    property bool menuTagArchived

    function showMenu(chipData, item) {
        menuTagId = chipData.key
        menuTagName = chipData.title
        menuTagArchived = chipData.archived
        menus.active = true
        menus.item.menu.popup(item, 0, item.height + Theme.popupGap)
    }
    function reportTagError(error) {
        if (error === "")
            return
        menus.active = true
        menus.item.tagError.show("Tag Error", error)
    }

    Row {
        spacing: Theme.historySpacing
        TextField {
            id: search
            objectName: "tagFilterSearch"
            width: Math.min(Theme.tagSearchWidth, tagFilter.width - modeLink.width - Theme.historySpacing)
            placeholderText: "Filter tags"
            Accessible.name: "Filter tags by name"
            font.pixelSize: Theme.subheadlineSize
            onTextChanged: tagFilter.filter.searchText = text
            // Picks the suggested tag, drawn tinted among the chips; the keys stay here, to type
            // the next name.
            Keys.onReturnPressed: event => { event.accepted = tagFilter.filter.takeSuggestion() }
            Keys.onEnterPressed: event => { event.accepted = tagFilter.filter.takeSuggestion() }
        }
        HistoryLinkButton {
            id: modeLink
            objectName: "tagFilterModeLink"
            anchors.verticalCenter: parent.verticalCenter
            text: tagFilter.filter.showUnselected ? "hide unselected" : "show all"
            onClicked: tagFilter.filter.showUnselected = !tagFilter.filter.showUnselected
        }
    }

    Item {
        id: area
        objectName: "tagChipArea"
        visible: tagFilter.filter.chipAreaVisible
        width: tagFilter.width
        height: visible ? flow.implicitHeight : 0

        Flow {
            id: flow
            width: area.width
            spacing: Theme.mediumSpacing
            Repeater {
                // Keyed by the chips' keys alone, so that a selection or a drag run restyles the
                // chips in place instead of making them anew under the pointer.
                model: tagFilter.filter.chipKeys
                HistoryTagChip {
                    id: chip
                    required property string modelData
                    chipData: tagFilter.chipsByKey[modelData] || ({ key: modelData, title: "", color: "",
                                                                    textColor: "", selected: false,
                                                                    archived: false, dragActive: false })
                    maximumWidth: flow.width
                    suggested: search.activeFocus && modelData === tagFilter.filter.suggestedKey
                    function report() { tagFilter.filter.setChipFrame(modelData, Qt.rect(x, y, width, height)) }
                    onXChanged: report()
                    onYChanged: report()
                    onWidthChanged: report()
                    onHeightChanged: report()
                    Component.onCompleted: report()
                    onClicked: tagFilter.filter.toggle(modelData)
                    onMenuRequested: if (modelData !== "untagged") tagFilter.showMenu(chipData, chip)
                }
            }
        }

        DragHandler {
            objectName: "tagDragHandler"
            target: null
            dragThreshold: 5
            onCentroidChanged: if (active)
                tagFilter.filter.dragMoved(centroid.pressPosition.x, centroid.pressPosition.y,
                                           centroid.position.x, centroid.position.y)
            onActiveChanged: if (!active) tagFilter.filter.dragEnded()
        }
    }

    // The chips' menu and its alerts are made the first time a chip's menu opens (or an error is
    // reported), not with the window: its first frame would wait for them.
    Loader {
        id: menus
        active: false
        sourceComponent: Item {
            readonly property alias menu: menu
            readonly property alias tagError: tagError

            Menu {
                id: menu
                objectName: "tagChipMenu"
                readonly property bool tagsUnavailable: App.state ? App.state.tagsUnavailable : false
                MenuItem {
                    objectName: "tagMenuTitle"
                    enabled: false
                    text: menu.tagsUnavailable ? "Tags can't be edited right now" : tagFilter.menuTagName
                    font.weight: Font.DemiBold
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "tagMenuRename"
                    text: "Rename"
                    enabled: !menu.tagsUnavailable
                    onTriggered: rename.ask(tagFilter.menuTagId, tagFilter.menuTagName)
                }
                MenuItem {
                    objectName: "tagMenuArchive"
                    text: tagFilter.menuTagArchived ? "Unarchive" : "Archive"
                    enabled: !menu.tagsUnavailable
                    onTriggered: App.commands.toggleArchiveTag(tagFilter.menuTagId)
                }
                MenuItem {
                    objectName: "tagMenuDelete"
                    text: "Delete"
                    enabled: !menu.tagsUnavailable && App.state && App.state.tagRemovalBlockedMessage === ""
                    palette.windowText: Theme.destructive
                    onTriggered: {
                        const tagId = tagFilter.menuTagId
                        App.commands.deleteTag(tagId).finished.connect(error => {
                            if (error === "")
                                tagFilter.filter.removeFromSelection(tagId)
                            else
                                tagFilter.reportTagError(error)
                        })
                    }
                }
            }

            Alert {
                id: rename
                objectName: "renameTagAlert"
                property string tagId
                function ask(tagId, name) {
                    rename.tagId = tagId
                    rename.fieldText = name
                    open()
                }
                title: "Rename Tag"
                message: "If a tag with this name exists, they will be merged."
                hasField: true
                placeholderText: "Tag name"
                cancelText: "Cancel"
                confirmText: "Rename"
                onAccepted: App.commands.renameTag(tagId, fieldText).finished.connect(error => tagFilter.reportTagError(error))
            }
            Alert {
                id: tagError
                objectName: "tagErrorAlert"
            }
        }
    }
}
