import QtQuick
import QtQuick.Controls
import Quorva

// One record of a records grid: duration, time range and tag, and beneath, when the record has
// images or a comment, its thumbnails and the comment on one line. A tap anywhere selects it.
Item {
    id: row
    required property string recordId
    required property var record
    required property bool hasTag
    required property string tagName
    required property string tagColor
    required property string durationText
    required property string timeRangeText
    required property string comment
    required property bool hasSecondRow
    required property int thumbnailCount
    required property string overflowText
    property real rowHeight: 28
    property real commentRowHeight: 20
    signal tapped(string recordId)

    objectName: "recordRow"
    implicitHeight: rowHeight + (hasSecondRow ? commentRowHeight : 0)

    // Off screen the row keeps its place, while its texts leave the scene: a frame walks only
    // what can be seen.
    property bool onScreen: true
    Item {
        anchors.fill: parent
        visible: row.onScreen

        Label {
            id: duration
            objectName: "historyRecordDuration"
            x: 4
            width: 50
            height: row.rowHeight
            text: row.durationText
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.monospaceFamily
            font.pixelSize: Theme.captionSize
            color: Theme.primaryText
        }
        Label {
            x: 58 + 4
            width: 100
            height: row.rowHeight
            text: row.timeRangeText
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.monospaceFamily
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
        }
        Row {
            x: 58 + 108 + 4
            width: row.width - x - 4
            height: row.rowHeight
            spacing: 4
            Rectangle {
                visible: row.hasTag
                width: 8
                height: 8
                radius: 4
                color: row.hasTag ? row.tagColor : "transparent"
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                objectName: "recordRowTag"
                width: parent.width - (row.hasTag ? 12 : 0)
                text: row.hasTag ? row.tagName : "—"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.subheadlineSize
                color: row.hasTag ? Theme.primaryText : Theme.secondaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Loader {
            active: row.hasSecondRow
            x: 4
            y: row.rowHeight
            width: row.width - 8
            height: row.commentRowHeight
            sourceComponent: Row {
                spacing: 0
                CompactImagePreview {
                    id: preview
                    visible: row.thumbnailCount > 0
                    record: row.record
                    thumbnailCount: row.thumbnailCount
                    overflowText: row.overflowText
                    rightPadding: 6
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    objectName: "recordRowComment"
                    visible: row.comment !== ""
                    width: parent.width - (preview.visible ? preview.width : 0)
                    text: row.comment.replace(/\n/g, " ")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
    TapHandler { onTapped: row.tapped(row.recordId) }
}
