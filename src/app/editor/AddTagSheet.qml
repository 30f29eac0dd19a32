import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// Adds a tag without starting a timer, previewing the colour the name would get among the current
// tags. Closes after every "Add": the create command reports its own failures as notices.
Sheet {
    id: sheet

    objectName: "addTagSheet"
    title: "New Tag"
    cancelText: "Cancel"
    confirmText: "Add"
    confirmEnabled: preview.canAdd
    preferredWidth: Theme.formSheetWidth

    onOpened: {
        preview.name = ""
        nameField.forceActiveFocus()
    }
    onConfirmed: preview.add()

    AddTagSheetController {
        id: preview
        onFinished: sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing

        TextField {
            id: nameField
            objectName: "newTagNameField"
            Layout.fillWidth: true
            placeholderText: "Tag Name"
            font.pixelSize: Theme.bodySize
            text: preview.name
            onTextEdited: preview.name = text
        }

        Label {
            text: "Color Preview"
            font.pixelSize: Theme.captionSize
            font.capitalization: Font.AllUppercase
            color: Theme.secondaryText
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            Rectangle {
                objectName: "newTagColorPreview"
                Layout.preferredWidth: Theme.previewCircle
                Layout.preferredHeight: Theme.previewCircle
                radius: width / 2
                color: preview.previewColor
            }
            Label {
                Layout.fillWidth: true
                text: "Colors follow the tag list by name and shift as tags are added"
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                font.pixelSize: Theme.captionSize
            }
        }
    }
}
