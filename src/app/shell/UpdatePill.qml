import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The toolbar's update pill: "Update available" leading to the downloads page, or the opt-in prompt
// ("Enable updates" and a dismiss cross).
Rectangle {
    id: pill
    implicitWidth: row.implicitWidth + 2 * Theme.pillPadding
    implicitHeight: Theme.pillHeight
    radius: Theme.pillHeight / 2
    color: Theme.secondaryFill

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: Theme.mediumSpacing

        PressableButton {
            objectName: "updateAvailableButton"
            visible: App.toolbar.pillState === MainToolbar.UpdateAvailable
            Accessible.name: "Update available: version " + App.toolbar.pillVersion
            font.pixelSize: Theme.footnoteSize
            padding: 0
            contentItem: RowLayout {
                spacing: Theme.tightSpacing
                SymbolIcon { symbol: "arrow.down.circle"; size: Theme.compactSymbolSize; tint: Theme.accent }
                Label {
                    text: "Update available"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.footnoteSize
                    font.weight: Font.Medium
                    color: Theme.accent
                }
            }
            onClicked: App.updateCheck.openDownloadsPage()
        }

        PressableButton {
            objectName: "enableUpdatesButton"
            visible: App.toolbar.pillState === MainToolbar.EnablePrompt
            text: "Enable updates"
            Accessible.name: "Enable updates"
            font.pixelSize: Theme.footnoteSize
            padding: 0
            onClicked: App.updateCheck.setEnabled(true)
        }

        PressableButton {
            objectName: "dismissUpdatesButton"
            visible: App.toolbar.pillState === MainToolbar.EnablePrompt
            Accessible.name: "Dismiss"
            padding: 0
            contentItem: SymbolIcon { symbol: "xmark"; size: Theme.smallSymbolSize; tint: Theme.secondaryText }
            onClicked: App.updateCheck.dismissPromptForever()
        }
    }
}
