import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// One tag of the settings list: colour dot, name, "Archived" for archived tags, and its actions
// as row buttons and as a context menu.
Item {
    id: row

    required property string tagId
    required property string name
    required property string tagColor
    required property bool archived
    required property bool hasActions
    required property bool canDelete
    required property int index
    property SettingsTagList tags

    objectName: "tagRow-" + name
    Layout.fillWidth: true
    implicitHeight: Theme.rowHeight

    // The row leaves the list while the keys are on one of its buttons (named).
    signal removedWithKeys(int index, string button)
    function button(name) {
        return name === archiveButton.objectName ? archiveButton : name === deleteButton.objectName ? deleteButton : null
    }
    ListView.onRemove: {
        if (archiveButton.activeFocus || deleteButton.activeFocus)
            row.removedWithKeys(row.index, archiveButton.activeFocus ? archiveButton.objectName : deleteButton.objectName)
    }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.spacing

        Rectangle {
            Layout.preferredWidth: Theme.tagDotSize
            Layout.preferredHeight: Theme.tagDotSize
            radius: width / 2
            color: row.tagColor
            opacity: row.archived ? 0.4 : 1.0
        }
        Label {
            Layout.fillWidth: true
            text: row.name
            elide: Text.ElideRight
            color: row.archived ? Theme.secondaryText : Theme.palette.text
            font.pixelSize: Theme.bodySize
        }
        Label {
            visible: row.archived
            text: "Archived"
            color: Theme.secondaryText
            font.pixelSize: Theme.captionSize
        }
        Button {
            id: archiveButton
            objectName: "tagArchiveButton"
            visible: row.hasActions
            flat: true
            // A click leaves the keys where they were: the row may move away with its tag.
            focusPolicy: Qt.TabFocus
            text: row.archived ? "Unarchive" : "Archive"
            font.pixelSize: Theme.captionSize
            palette.buttonText: row.archived ? Theme.successText : Theme.brandOrange
            onClicked: row.archived ? row.tags.unarchiveTag(row.tagId) : row.tags.archiveTag(row.tagId)
            FocusRing { radius: Theme.smallRadius + Theme.focusRingOffset }
        }
        Button {
            id: deleteButton
            objectName: "tagDeleteButton"
            visible: row.hasActions
            enabled: row.canDelete
            flat: true
            focusPolicy: Qt.TabFocus
            text: "Delete"
            font.pixelSize: Theme.captionSize
            opacity: enabled ? 1 : 0.35
            palette.buttonText: Theme.destructive
            // Asks first, saying how many records would lose the tag.
            onClicked: row.tags.askToDeleteTag(row.tagId)
            FocusRing { radius: Theme.smallRadius + Theme.focusRingOffset }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.separator
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        enabled: row.hasActions
        onClicked: mouse => {
            menuLoader.active = true
            menuLoader.item.popup()
        }
    }
    // Made on the first right click: a menu per row costs more than the row itself.
    Loader {
        id: menuLoader
        active: false
        sourceComponent: tagMenu
    }
    Component {
        id: tagMenu
        Menu {
            objectName: "tagContextMenu"
            MenuItem {
                text: row.name
                enabled: false
                font.bold: true
            }
            MenuSeparator {}
            MenuItem {
                text: row.archived ? "Unarchive" : "Archive"
                onTriggered: row.tags.toggleArchiveTag(row.tagId)
            }
            MenuItem {
                text: "Delete"
                enabled: row.canDelete
                palette.text: Theme.destructive
                onTriggered: row.tags.askToDeleteTag(row.tagId)
            }
        }
    }
}
