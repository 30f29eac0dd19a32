import QtQuick
import Quorva

// A PNG export shown whole, scaled to fit the sheet.
SettingsSheetFrame {
    id: sheet

    property string source: ""

    objectName: "exportImagePreview"
    trailingText: "Done"
    preferredWidth: Theme.exportImagePreviewWidth
    preferredHeight: Theme.exportImagePreviewHeight
    onTrailingClicked: close()

    Image {
        objectName: "exportPreviewImage"
        anchors.fill: parent
        anchors.margins: Theme.spacing
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        cache: false
        source: sheet.source.length > 0 ? "file://" + sheet.source : ""
    }
}
