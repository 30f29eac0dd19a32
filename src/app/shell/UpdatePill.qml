import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The toolbar's update pill: "Update available" leading to the downloads page, or the opt-in prompt
// ("Enable updates" and a dismiss cross).
Rectangle {
    id: pill
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 22
    radius: 11
    color: Theme.secondaryFill

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8

        PressableButton {
            objectName: "updateAvailableButton"
            visible: App.toolbar.pillState === MainToolbar.UpdateAvailable
            Accessible.name: "Update available: version " + App.toolbar.pillVersion
            font.pixelSize: Theme.footnoteSize
            padding: 0
            contentItem: RowLayout {
                spacing: 4
                SymbolIcon { symbol: "arrow.down.circle"; size: 12; tint: Theme.accent }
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
            contentItem: SymbolIcon { symbol: "xmark"; size: 10; tint: Theme.secondaryText }
            onClicked: App.updateCheck.dismissPromptForever()
        }
    }
}
