import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The new-tag sheet of the settings: a name, the colour it will get, Cancel and Add.
SettingsSheetFrame {
    id: sheet

    property SettingsController controller

    objectName: "settingsAddTagSheet"
    title: "New Tag"
    leadingText: "Cancel"
    trailingText: "Add"
    trailingEnabled: nameField.text.trim().length > 0 && !App.state.tagsUnavailable
    preferredWidth: 420
    preferredHeight: 200
    onAboutToShow: nameField.text = ""
    onOpened: nameField.forceActiveFocus()
    onLeadingClicked: close()
    onTrailingClicked: {
        App.commands.createTag(nameField.text)
        close()
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 2 * Theme.spacing
        spacing: Theme.spacing

        Rectangle {
            Layout.preferredWidth: Theme.tagDotSize
            Layout.preferredHeight: Theme.tagDotSize
            radius: width / 2
            color: sheet.controller ? sheet.controller.newTagColor(nameField.text) : Theme.secondaryText
        }
        TextField {
            id: nameField
            objectName: "newTagNameField"
            Layout.fillWidth: true
            placeholderText: "Tag name"
            onAccepted: if (sheet.trailingEnabled) sheet.trailingClicked()
        }
    }
}
