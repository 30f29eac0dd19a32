import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// Starts a timer on a typed tag (created when no tag has that name) with an optional comment.
// One start at a time: Start and Enter do nothing while a start is under way.
Popup {
    id: sheet
    objectName: "newTimerSheet"
    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 3) : 0
    width: NewTimerSheetSize.width(420, parent ? parent.width : 0)
    padding: 0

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

    background: Rectangle { radius: 14; color: Theme.groupedBackground }
    contentItem: ColumnLayout {
        spacing: 4
        Item {
            Layout.fillWidth: true
            implicitHeight: 46
            Button {
                objectName: "newTimerCancelButton"
                text: "Cancel"
                flat: true
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                onClicked: sheet.close()
            }
            Label {
                anchors.centerIn: parent
                text: "New Timer"
                font.pixelSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Button {
                objectName: "newTimerStartButton"
                text: "Start"
                flat: true
                font.weight: Font.DemiBold
                enabled: !starter.busy
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                onClicked: sheet.start()
            }
        }
        Label {
            text: "TAG"
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
            Layout.leftMargin: 28
        }
        // The same tag input as the record editor's, with the tags in their stored order.
        TagSelector {
            id: tagSelector
            objectName: "newTimerTagField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            byLastUse: false
        }
        Label {
            text: "COMMENT"
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
            Layout.leftMargin: 28
            Layout.topMargin: 8
        }
        TextField {
            id: commentField
            objectName: "newTimerCommentField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 18
            placeholderText: "Comment (optional)"
            // A comment's limit; a longer paste is cut here rather than refused when starting.
            maximumLength: 20000
            onAccepted: sheet.start()
        }
    }

    MainAlert { id: failure }
}
