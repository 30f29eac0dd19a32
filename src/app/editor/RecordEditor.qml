import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The editor of one time record: tag, comment, start, end (once it has one) and images; a running
// record can be stopped or discarded, a finished one saved or deleted.
//
// Hosts set `record` (the record's JSON object, as AppStateCommands hands records out) and the
// flags, and may set the four actions as functions:
//   onDelete: function() { return App.commands.softDeleteRecord(record) }   // "" / an error text /
//                                                                            // a CommandResult
//   onDismissEdit: function() { sheet.close() }
//   onRecordUpdated: function(record) { ... }        // every version the editor wrote
//   onTimerAlert: function(alert) { window.timerAlert = alert }  // {id, title, message}
// Without onTimerAlert the editor shows timer alerts itself as "Save Error".
FocusScope {
    id: editor

    property var record: ({})
    property bool compact: false
    property bool startInEditMode: false
    property bool alwaysEditing: false
    property bool tagFocusOnAppearing: true
    property var onDelete: null
    property var onDismissEdit: null
    property var onRecordUpdated: null
    property var onTimerAlert: null

    readonly property RecordEditorController controller: handle.controller
    readonly property bool running: controller.running
    readonly property bool shouldShowEditMode: running || controller.editing || startInEditMode || alwaysEditing
    readonly property bool hasUnsavedEdits: controller.hasUnsavedEdits || startField.hasTypedText
                                            || (endField.visible && endField.hasTypedText)

    objectName: "recordEditor"
    implicitWidth: Theme.editorWidth
    implicitHeight: form.implicitHeight + 2 * Theme.tightSpacing

    RecordEditorHandle { id: handle }

    // A timer the user has just started here: the keys go to its tag, with what was typed for it
    // before its field was there.
    function focusTag(typed) {
        tagSelector.focusField()
        if (typed)
            tagSelector.typeIn(typed)
    }

    onOnDeleteChanged: controller.setDeleteAction(editor.onDelete)
    Binding {
        target: editor.controller
        property: "reportsTimerAlerts"
        value: typeof editor.onTimerAlert === "function"
    }
    Connections {
        target: editor.controller
        function onDismissEditRequested() {
            if (typeof editor.onDismissEdit === "function")
                editor.onDismissEdit()
        }
        function onRecordUpdated(record) {
            if (typeof editor.onRecordUpdated === "function")
                editor.onRecordUpdated(record)
        }
        function onTimerAlertRaised(alert) {
            if (typeof editor.onTimerAlert === "function")
                editor.onTimerAlert(alert)
        }
    }

    // Each time the editor comes on screen; a later change of `record` does not reset the edits.
    Component.onCompleted: {
        controller.setDeleteAction(editor.onDelete)
        controller.appear(editor.record)
    }

    DropArea {
        anchors.fill: parent
        enabled: editor.controller.imageButtonsEnabled
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            for (const url of drop.urls)
                editor.controller.addImageUrl(url)
            drop.acceptProposedAction()
        }
    }

    ColumnLayout {
        id: form
        visible: editor.shouldShowEditMode
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: Theme.tightSpacing
        spacing: Theme.fieldSpacing

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.fieldSpacing
            TagSelector {
                id: tagSelector
                Layout.fillWidth: true
                focusOnAppearing: editor.tagFocusOnAppearing
                text: editor.controller.tagInput
                onTextEdited: (text) => editor.controller.tagInput = text
                // Also while the editor is being taken down, the controller going first.
                onEditingFinished: if (editor.controller) editor.controller.applyTypedTag()
            }
            RoundButton {
                objectName: "closeEditorButton"
                visible: !editor.alwaysEditing
                Layout.alignment: Qt.AlignTop
                implicitWidth: Theme.smallButtonSize
                implicitHeight: Theme.smallButtonSize
                flat: true
                text: "✕"
                font.pixelSize: Theme.calloutSize
                palette.buttonText: Theme.secondaryText
                // Out of the Tab order: Tab goes from the tag on to the comment, and Escape closes
                // as this does.
                focusPolicy: Qt.NoFocus
                onClicked: editor.controller.close()
            }
        }

        EditorCommentField {
            objectName: "commentField"
            Layout.fillWidth: true
            text: editor.controller.editedComment
            maximumLength: editor.controller.commentLimit
            clipboardTextWithin: (room) => editor.controller.clipboardTextWithin(room)
            onTextEdited: (text) => editor.controller.editedComment = text
            onRefused: editor.controller.noteCommentCut()
        }

        Label {
            objectName: "commentLimitMessage"
            Layout.fillWidth: true
            visible: text.length > 0
            text: editor.controller.commentLimitMessage
            wrapMode: Text.Wrap
            color: Theme.destructive
            font.pixelSize: Theme.captionSize
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Start"
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
            Item { Layout.fillWidth: true }
            EditorDateTimeField {
                id: startField
                objectName: "recordStartDatePicker"
                dateTime: editor.controller.editedStartTime
                onEdited: (value) => editor.controller.editedStartTime = value
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !editor.running
            Label {
                text: "End"
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
            Item { Layout.fillWidth: true }
            EditorDateTimeField {
                id: endField
                objectName: "recordEndDatePicker"
                visible: !editor.running
                dateTime: editor.controller.editedEndTime
                onEdited: (value) => editor.controller.editedEndTime = value
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Duration"
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
            Item { Layout.fillWidth: true }
            Label {
                id: duration
                objectName: "durationText"
                textFormat: Text.PlainText
                font.family: Theme.monospaceFamily
                font.pixelSize: Theme.headlineSize
                // A running duration follows the views' shared clock, which rests while nothing
                // shows a duration or no window is on screen.
                text: {
                    if (editor.running) {
                        Clock.nowMs
                        editor.controller.editedStartTime
                        return editor.controller.runningDuration()
                    }
                    return editor.controller.finishedDuration
                }
                color: editor.running ? Theme.brandOrange
                                      : editor.controller.hasInvalidTimeRange ? Theme.destructive
                                                                              : Theme.secondaryText
            }
        }

        Label {
            objectName: "invalidRangeMessage"
            visible: editor.controller.hasInvalidTimeRange
            text: "End time must be after start time"
            color: Theme.destructive
            font.pixelSize: Theme.captionSize
        }

        ColumnLayout {
            objectName: "imagesRow"
            Layout.fillWidth: true
            visible: editor.controller.showsImages
            spacing: Theme.tightSpacing
            Label {
                text: "Images"
                color: Theme.secondaryText
                font.pixelSize: Theme.captionSize
            }
            ImageGallery {
                objectName: "imageGallery"
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.thumbnailSize
                record: editor.controller.currentRecord
                images: editor.controller.images
                pendingCount: editor.controller.pendingImages
                sourceFor: (filename) => editor.controller.imageSource(filename)
                onDeleteRequested: (index) => editor.controller.deleteImage(index)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.fieldSpacing
            Button {
                objectName: "addPhotoButton"
                // In a narrow editor the symbol alone, leaving the row's middle free.
                display: editor.width < Theme.compactEditorWidth ? AbstractButton.IconOnly
                                                                 : AbstractButton.TextBesideIcon
                ToolTip.text: text
                ToolTip.visible: hovered && display === AbstractButton.IconOnly
                ToolTip.delay: Theme.toolTipDelay
                text: "Add Photo"
                icon.name: "insert-image"
                flat: true
                font.pixelSize: Theme.footnoteSize
                palette.buttonText: Theme.brandOrange
                enabled: editor.controller.imageButtonsEnabled
                opacity: enabled ? 1 : Theme.disabledOpacity
                onClicked: photoDialog.open()
            }
            Button {
                objectName: "browseFilesButton"
                // In a narrow editor the symbol alone, leaving the row's middle free.
                display: editor.width < Theme.compactEditorWidth ? AbstractButton.IconOnly
                                                                 : AbstractButton.TextBesideIcon
                ToolTip.text: text
                ToolTip.visible: hovered && display === AbstractButton.IconOnly
                ToolTip.delay: Theme.toolTipDelay
                text: "Browse Files"
                icon.name: "folder"
                flat: true
                font.pixelSize: Theme.footnoteSize
                palette.buttonText: Theme.brandOrange
                enabled: editor.controller.imageButtonsEnabled
                opacity: enabled ? 1 : Theme.disabledOpacity
                onClicked: fileDialog.open()
            }
            BusySpinner {
                objectName: "imageProgress"
                running: editor.controller.imageOperationInProgress
                Layout.preferredWidth: Theme.smallSpinnerSize
                Layout.preferredHeight: Theme.smallSpinnerSize
            }
            Item { Layout.fillWidth: true }
            RoundButton {
                objectName: "cancelTimerButton"
                visible: editor.running
                enabled: !editor.controller.actionInFlight
                implicitWidth: Theme.roundButtonSize
                implicitHeight: Theme.roundButtonSize
                onClicked: editor.controller.discard()
                FocusRing { radius: width / 2 }
                background: Rectangle {
                    radius: width / 2
                    color: Theme.discardBackground
                    opacity: parent.enabled ? (parent.down ? Theme.pressedOpacity : 1) : Theme.disabledOpacity
                }
                contentItem: Text {
                    text: "✕"
                    color: Theme.primaryText
                    font.pixelSize: Theme.discardMarkSize
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            RoundButton {
                objectName: "stopTimerButton"
                visible: editor.running
                enabled: !editor.controller.actionInFlight
                implicitWidth: Theme.roundButtonSize
                implicitHeight: Theme.roundButtonSize
                onClicked: editor.controller.stop()
                FocusRing { radius: width / 2 }
                background: Rectangle {
                    radius: width / 2
                    color: Theme.brandOrange
                    opacity: parent.enabled ? (parent.down ? Theme.pressedOpacity : 1) : Theme.disabledOpacity
                }
                contentItem: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: Theme.stopMarkSize
                        height: Theme.stopMarkSize
                        radius: Theme.tinyRadius
                        color: Theme.accentText
                    }
                }
            }
        }

        RowLayout {
            objectName: "editorFooter"
            Layout.fillWidth: true
            visible: !editor.running
            spacing: Theme.fieldSpacing
            Button {
                objectName: "deleteButton"
                visible: editor.controller.canDelete
                text: "Delete"
                enabled: !editor.controller.actionInFlight
                palette.buttonText: Theme.destructive
                onClicked: editor.controller.deleteRecord()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: editor.controller.close()
            }
            DefaultButton {
                objectName: "saveButton"
                text: "Save"
                enabled: editor.controller.canSave
                onClicked: editor.controller.save()
            }
        }
    }

    Alert {
        objectName: "saveErrorAlert"
        title: "Save Error"
        message: editor.controller.saveError
        followsMessage: true
        onAccepted: editor.controller.clearSaveError()
    }
    Alert {
        objectName: "imageErrorAlert"
        title: "Image Error"
        message: editor.controller.imageError
        followsMessage: true
        onAccepted: editor.controller.clearImageError()
    }
    Alert {
        objectName: "deleteErrorAlert"
        title: "Delete Error"
        message: editor.controller.deleteError
        followsMessage: true
        onAccepted: editor.controller.clearDeleteError()
    }

    // Both start in the Pictures folder, then wherever images were last taken from.
    FilePicker {
        id: photoDialog
        objectName: "photoPicker"
        title: "Add Photo"
        mode: FilePicker.OpenFiles
        rememberAs: "images"
        startFolder: editor.controller.picturesFolder()
        nameFilters: editor.controller.imageNameFilters(true)
        onAccepted: urls => editor.controller.addImageUrls(urls)
    }
    FilePicker {
        id: fileDialog
        objectName: "imageFilePicker"
        title: "Browse Files"
        mode: FilePicker.OpenFiles
        rememberAs: "images"
        startFolder: editor.controller.picturesFolder()
        nameFilters: editor.controller.imageNameFilters(false)
        onAccepted: urls => editor.controller.addImageUrls(urls)
    }
}
