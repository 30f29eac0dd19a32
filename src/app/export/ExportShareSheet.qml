import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// Hands a finished export file on: open it, show it in its folder, copy it as a file, and
// optionally save a copy elsewhere.
Sheet {
    id: sheet

    property string filePath: ""
    property string fileName: ""
    property string detail: ""
    property bool offerSave: false

    signal saveRequested()
    signal openRequested()
    signal showRequested()
    signal copyRequested()

    objectName: "exportShareSheet"
    contentPadding: 0
    title: "Share"
    confirmText: "Done"
    preferredWidth: Theme.shareSheetWidth
    preferredHeight: Theme.shareSheetHeight
    onConfirmed: close()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 2 * Theme.spacing
        spacing: Theme.spacing

        Label {
            Layout.fillWidth: true
            text: sheet.fileName
            font.pixelSize: Theme.headlineSize
            font.bold: true
            elide: Text.ElideMiddle
        }
        Label {
            Layout.fillWidth: true
            visible: sheet.detail.length > 0
            text: sheet.detail
            color: Theme.secondaryText
            font.pixelSize: Theme.captionSize
        }
        SettingsSection {
            SettingsRowButton {
                objectName: "shareSaveAsButton"
                visible: sheet.offerSave
                text: "Save As..."
                titleColor: Theme.accent
                onClicked: sheet.saveRequested()
            }
            SettingsRowButton {
                objectName: "shareOpenButton"
                text: "Open with Default Application"
                titleColor: Theme.accent
                onClicked: sheet.openRequested()
            }
            SettingsRowButton {
                objectName: "shareShowButton"
                text: "Show in Folder"
                titleColor: Theme.accent
                onClicked: sheet.showRequested()
            }
            SettingsRowButton {
                objectName: "shareCopyFileButton"
                text: "Copy File"
                titleColor: Theme.accent
                separator: false
                onClicked: sheet.copyRequested()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
