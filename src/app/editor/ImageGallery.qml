import QtQuick
import QtQuick.Controls
import Quorva

// A record's images as 60 by 60 thumbnails, then a placeholder for every image still being
// attached. Tap to preview all loaded images from the tapped one; the context menu views, copies
// and (when the owner allows) deletes one. An image whose file cannot be read shows as an error
// tile whose menu still deletes it. The gallery never writes: deletion goes to its owner.
ListView {
    id: gallery

    property var record: ({})
    property var images: []
    property int pendingCount: 0
    property bool deletable: true
    // The thumbnail source of a file name.
    property var sourceFor: (filename) => ""
    signal deleteRequested(int index)

    // File names whose thumbnail has loaded, the ones a preview can show.
    property var loaded: []

    implicitHeight: Theme.thumbnailSize
    implicitWidth: contentWidth
    orientation: ListView.Horizontal
    spacing: Theme.fieldSpacing
    clip: true
    interactive: contentWidth > width
    boundsBehavior: Flickable.StopAtBounds
    model: images.length + pendingCount

    function markLoaded(filename) {
        if (gallery.loaded.indexOf(filename) < 0)
            gallery.loaded = gallery.loaded.concat([filename])
    }

    ImageGalleryController {
        id: galleryController
        record: gallery.record
    }

    delegate: Item {
        id: cell
        required property int index
        readonly property bool pending: index >= gallery.images.length
        readonly property string filename: pending ? "" : gallery.images[index]
        readonly property bool ready: !pending && thumbnail.status === Image.Ready
        readonly property bool failed: !pending && thumbnail.status === Image.Error

        objectName: pending ? "pendingImagePlaceholder" : "imageThumbnail-" + index
        width: Theme.thumbnailSize
        height: Theme.thumbnailSize

        Rectangle {
            anchors.fill: parent
            radius: Theme.cornerRadius
            color: Theme.placeholderFill
            visible: !cell.ready && !cell.failed
            BusySpinner {
                anchors.centerIn: parent
                width: Theme.spinnerSize
                height: Theme.spinnerSize
                running: parent.visible
            }
        }
        Rectangle {
            objectName: "imageErrorTile"
            anchors.fill: parent
            visible: cell.failed
            radius: Theme.cornerRadius
            color: Theme.placeholderFill
            border.color: Theme.destructive
            border.width: 1
            Accessible.name: "Image cannot be read"
            Column {
                anchors.centerIn: parent
                spacing: Theme.tinySpacing
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Theme.badgeSize
                    height: Theme.badgeSize
                    radius: width / 2
                    color: Theme.destructive
                    Text {
                        anchors.centerIn: parent
                        text: "!"
                        color: Theme.badgeText
                        font.pixelSize: Theme.headlineSize
                        font.bold: true
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Missing"
                    color: Theme.destructive
                    font.pixelSize: Theme.smallCaptionSize
                }
            }
        }
        Image {
            id: thumbnail
            anchors.fill: parent
            visible: cell.ready
            source: cell.pending ? "" : gallery.sourceFor(cell.filename)
            sourceSize: Qt.size(Theme.thumbnailSize * 2, Theme.thumbnailSize * 2)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
            smooth: true
            onStatusChanged: if (status === Image.Ready) gallery.markLoaded(cell.filename)
        }
        Rectangle {
            anchors.fill: parent
            visible: cell.ready
            radius: Theme.cornerRadius
            color: "transparent"
            border.color: Theme.fieldBorder
            border.width: 1
        }
        // Each takes the press for itself (ReleaseWithinBounds grabs it): with the default policy a
        // tap handler only watches the press, and the record row under the editor sheet took the
        // same click and put its record into the sheet.
        TapHandler {
            enabled: cell.ready
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: galleryController.showPreview(gallery.loaded, cell.filename)
        }
        TapHandler {
            enabled: cell.ready || cell.failed
            acceptedButtons: Qt.RightButton
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: menu.popup()
        }
        // An unreadable image has nothing to preview: a click offers its menu, where Delete is.
        TapHandler {
            enabled: cell.failed
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: menu.popup()
        }
        Menu {
            id: menu
            objectName: "imageMenu-" + cell.index
            MenuItem {
                text: "View"
                enabled: cell.ready
                onTriggered: galleryController.showPreview(gallery.loaded, cell.filename)
            }
            MenuItem {
                text: "Copy Image"
                enabled: cell.ready
                onTriggered: galleryController.copyImage(cell.filename)
            }
            MenuItem {
                objectName: "imageMenuDelete-" + cell.index
                text: "Delete"
                visible: gallery.deletable
                height: visible ? implicitHeight : 0
                onTriggered: gallery.deleteRequested(cell.index)
            }
        }
    }
}
