import QtQuick
import QtQuick.Controls
import Quorva

// Up to five 14 pt thumbnails of a record, "+N" for the rest. Each shows a placeholder until its
// image has been read, and keeps it when the image cannot be read.
Row {
    id: strip
    property var record: ({})
    property int thumbnailCount: 0
    property string overflowText
    spacing: Theme.miniThumbnailSpacing

    Repeater {
        model: strip.thumbnailCount
        Item {
            id: slot
            required property int index
            objectName: "recordRowImageThumbnail"
            width: Theme.miniThumbnailSize
            height: Theme.miniThumbnailSize
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            Rectangle {
                anchors.fill: parent
                radius: Theme.tinyRadius
                color: Theme.placeholderFill
                visible: !image.loaded
            }
            RecordThumbnail {
                id: image
                anchors.fill: parent
                record: strip.record
                position: slot.index
            }
        }
    }
    Label {
        visible: strip.overflowText !== ""
        text: strip.overflowText
        font.pixelSize: Theme.smallCaptionSize
        color: Theme.secondaryText
        anchors.verticalCenter: parent.verticalCenter
    }
}
