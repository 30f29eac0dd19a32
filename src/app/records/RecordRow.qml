import QtQuick
import QtQuick.Controls
import Quorva

// One record of a records grid: duration, time range and tag, and beneath, when the record has
// images or a comment, its thumbnails and the comment on one line. A tap anywhere selects it. Tab
// reaches it as well; then Return opens it and Delete deletes it (the undo card shows as after a
// delete in the editor).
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
    property real rowHeight: Theme.recordRowHeight
    property real commentRowHeight: Theme.recordCommentHeight
    signal tapped(string recordId)
    signal deleteRequested(var record)

    objectName: "recordRow"
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: (row.hasTag ? row.tagName : "Untagged") + ", " + row.timeRangeText + ", " + row.durationText
    Accessible.onPressAction: row.tapped(row.recordId)
    // A key that acts on the row first brings it into sight, as in any list: the list may have been
    // scrolled away from the keys (the wheel, PageDown), and nobody opens or deletes a record they
    // cannot see. The list that can is the nearest one around offering `reveal`.
    function comeIntoSight() {
        for (let up = row.parent; up; up = up.parent) {
            if (up instanceof Flickable && typeof up.reveal === "function") {
                up.reveal(row, true)
                return
            }
        }
    }
    Keys.onReturnPressed: {
        comeIntoSight()
        row.tapped(row.recordId)
    }
    Keys.onEnterPressed: {
        comeIntoSight()
        row.tapped(row.recordId)
    }
    Keys.onDeletePressed: {
        comeIntoSight()
        row.deleteRequested(row.record)
    }
    implicitHeight: rowHeight + (hasSecondRow ? commentRowHeight : 0)

    // Off screen the row keeps its place, while its texts leave the scene: a frame walks only
    // what can be seen.
    property bool inView: true
    Item {
        anchors.fill: parent
        visible: row.inView

        Label {
            id: duration
            objectName: "historyRecordDuration"
            x: Theme.tightSpacing
            width: Theme.durationColumnWidth
            height: row.rowHeight
            text: row.durationText
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.monospaceFamily
            font.pixelSize: Theme.captionSize
            color: Theme.primaryText
        }
        Label {
            id: timeRange
            x: duration.x + duration.width + Theme.mediumSpacing
            width: Theme.timeRangeColumnWidth
            height: row.rowHeight
            text: row.timeRangeText
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.monospaceFamily
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
        }
        Row {
            x: timeRange.x + timeRange.width + Theme.mediumSpacing
            width: row.width - x - Theme.tightSpacing
            height: row.rowHeight
            spacing: Theme.tightSpacing
            Rectangle {
                visible: row.hasTag
                width: Theme.recordTagDotSize
                height: Theme.recordTagDotSize
                radius: width / 2
                color: row.hasTag ? row.tagColor : "transparent"
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                objectName: "recordRowTag"
                width: parent.width - (row.hasTag ? Theme.recordTagDotSize + Theme.tightSpacing : 0)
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
            x: Theme.tightSpacing
            y: row.rowHeight
            width: row.width - 2 * Theme.tightSpacing
            height: row.commentRowHeight
            sourceComponent: Row {
                spacing: 0
                CompactImagePreview {
                    id: preview
                    visible: row.thumbnailCount > 0
                    record: row.record
                    thumbnailCount: row.thumbnailCount
                    overflowText: row.overflowText
                    rightPadding: Theme.smallSpacing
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
    // The keyboard's place: a row is focused only from the keyboard.
    Rectangle {
        objectName: "recordRowFocusRing"
        anchors.fill: parent
        visible: row.activeFocus
        radius: Theme.cornerRadius
        color: "transparent"
        border.width: Theme.focusRingWidth
        border.color: Theme.accent
    }
}
