import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// First run: where should the data live? A folder of the user's choice or the default one.
Item {
    id: setup
    objectName: "storageSetupView"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.largeSpacing, Theme.setupMaximumWidth)
        spacing: Theme.hugeSpacing

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            symbol: "folder.badge.gearshape"
            tint: Theme.accent
            size: Theme.setupSymbolSize
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            Label {
                objectName: "storageSetupTitle"
                Layout.fillWidth: true
                text: "Choose Storage Location"
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.largeTitleSize
                font.bold: true
                color: Theme.primaryText
            }
            Label {
                objectName: "storageSetupMessage"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.hugeSpacing
                Layout.rightMargin: Theme.hugeSpacing
                text: "Select where Quorva should store your data. You can change this later in Settings."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                color: Theme.secondaryText
            }
            Label {
                objectName: "storageSetupMissingFolder"
                visible: text.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: Theme.hugeSpacing
                Layout.rightMargin: Theme.hugeSpacing
                text: App.storageSetup.missingFolderMessage
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font.family: Theme.fontFamily
                font.pixelSize: Theme.calloutSize
                color: Theme.destructive
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.wideSpacing

            PressableButton {
                objectName: "chooseFolderButton"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.hugeSpacing
                Layout.rightMargin: Theme.hugeSpacing
                padding: Theme.spacing
                background: Rectangle { radius: Theme.cardRadius; color: Theme.accent }
                contentItem: RowLayout {
                    spacing: Theme.mediumSpacing
                    Item { Layout.fillWidth: true }
                    SymbolIcon { symbol: "folder"; tint: Theme.accentText }
                    Label {
                        text: "Choose Folder"
                        color: Theme.accentText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.headlineSize
                        font.weight: Font.Medium
                    }
                    Item { Layout.fillWidth: true }
                }
                onClicked: App.storageSetup.showingFolderPicker = true
            }

            PressableButton {
                objectName: "useDefaultLocationButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.mediumSpacing
                text: "Use Default Location"
                font.pixelSize: Theme.headlineSize
                onClicked: App.storageSetup.useDefaultLocation()
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: App.storageSetup.defaultLocationText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
            }
        }

        Label {
            objectName: "storageSetupError"
            visible: App.storageSetup.errorMessage.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: Theme.hugeSpacing
            Layout.rightMargin: Theme.hugeSpacing
            text: App.storageSetup.errorMessage
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.calloutSize
            color: Theme.destructive
        }
    }

    // Made only while wanted. The dialog can make a new folder and choose an empty one, as a first
    // data folder often is.
    Loader {
        active: App.storageSetup.showingFolderPicker
        sourceComponent: FolderPicker {
            objectName: "setupFolderDialog"
            title: "Choose Folder"
            startFolder: App.storageSetup.pickerStartFolder
            Component.onCompleted: open()
            onAccepted: folder => App.storageSetup.handleFolderSelected(folder)
            onRejected: App.storageSetup.handleFolderPickerCancelled()
        }
    }
}
