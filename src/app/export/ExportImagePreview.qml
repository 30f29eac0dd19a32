import QtQuick
import QtQuick.Controls
import Quorva

// A PNG export shown whole, scaled to fit the sheet.
SettingsSheetFrame {
    id: sheet

    property string source: ""

    objectName: "exportImagePreview"
    trailingText: "Done"
    preferredWidth: 900
    preferredHeight: 700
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
