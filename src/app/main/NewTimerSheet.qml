import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// Starts a timer on a typed tag (created when no tag has that name) with an optional comment.
// One start at a time: Start and Enter do nothing while a start is under way.
Sheet {
    id: sheet
    objectName: "newTimerSheet"
    title: "New Timer"
    cancelText: "Cancel"
    confirmText: "Start"
    confirmEnabled: !starter.busy
    preferredWidth: Theme.formSheetWidth
    onConfirmed: sheet.start()

    onAboutToShow: {
        tagSelector.select("")
        commentField.text = ""
        tagSelector.forceActiveFocus()
    }

    // A start is under way, and how it ended ("" once the timer runs and the sheet has closed).
    signal starting()
    signal startFinished(string error)

    function start() {
        if (!starter.busy && starter.start(tagSelector.text, commentField.text))
            sheet.starting()
    }

    NewTimerStarter {
        id: starter
        onStarted: {
            sheet.close()
            sheet.startFinished("")
        }
        onFailed: message => {
            sheet.startFinished(message)
            failure.show("Timer Not Started", message)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4
        Label {
            text: "TAG"
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
            Layout.leftMargin: Theme.spacing
        }
        // The same tag input as the record editor's, with the tags in their stored order.
        TagSelector {
            id: tagSelector
            objectName: "newTimerTagField"
            Layout.fillWidth: true
            byLastUse: false
        }
        Label {
            text: "COMMENT"
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
            Layout.leftMargin: Theme.spacing
            Layout.topMargin: 8
        }
        TextField {
            id: commentField
            objectName: "newTimerCommentField"
            Layout.fillWidth: true
            placeholderText: "Comment (optional)"
            // A comment's limit; a longer paste is cut here rather than refused when starting.
            maximumLength: 20000
        }
    }

    Alert { id: failure; objectName: "newTimerFailureAlert" }
}
