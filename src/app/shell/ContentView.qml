import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// Interim main content until the main window's own view replaces this file: the running timers
// and today's finished records, plainly.
Item {
    id: content
    objectName: "contentView"

    TodayOverview { id: overview }

    Component.onCompleted: App.commands.loadData()

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: Theme.spacing

            Item { Layout.preferredHeight: Theme.smallSpacing }

            SectionCard {
                title: "Running"
                emptyText: "No timers running"
                model: overview.running
                running: true
            }

            SectionCard {
                title: "Today"
                trailing: overview.today.count > 0 ? Durations.compact(overview.todaySeconds) : ""
                emptyText: "Nothing recorded today"
                model: overview.today
                running: false
            }

            Item { Layout.preferredHeight: 80 }
        }
    }

    RoundButton {
        objectName: "floatingPlayButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.largeSpacing
        width: 52
        height: 52
        Accessible.name: "Start Timer"
        background: Rectangle { radius: width / 2; color: parent.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent }
        contentItem: Item {
            SymbolIcon { anchors.centerIn: parent; symbol: "play.fill"; tint: Theme.accentText; size: 22 }
        }
        onClicked: App.commands.startTimer("", "")
    }

    component SectionCard: ColumnLayout {
        id: card
        property string title
        property string trailing
        property string emptyText
        property alias model: rows.model
        property bool running

        Layout.fillWidth: true
        Layout.leftMargin: Theme.largeSpacing
        Layout.rightMargin: Theme.largeSpacing
        spacing: Theme.smallSpacing

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Label {
                text: card.title
                font.family: Theme.fontFamily
                font.pixelSize: Theme.headlineSize
                font.bold: true
                color: Theme.primaryText
                Layout.fillWidth: true
            }
            Label {
                text: card.trailing
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                color: Theme.secondaryText
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: rows.count > 0 ? list.implicitHeight : 44
            radius: Theme.cardRadius
            color: Theme.cardBackground
            border.color: Theme.separator

            Label {
                anchors.centerIn: parent
                visible: rows.count === 0
                text: card.emptyText
                color: Theme.tertiaryText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
            }

            Column {
                id: list
                width: parent.width
                Repeater {
                    id: rows
                    delegate: RecordRow {
                        width: list.width
                        running: card.running
                        last: index === rows.count - 1
                    }
                }
            }
        }
    }

    component RecordRow: Item {
        id: row
        required property int index
        required property string recordId
        required property string title
        required property string comment
        required property string color
        required property var start
        required property var end
        property bool running
        property bool last

        implicitHeight: 48

        Rectangle {
            id: swatch
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: row.color.length > 0 ? Colors.fromHex(row.color) : Theme.tertiaryText
        }
        ColumnLayout {
            anchors.left: swatch.right
            anchors.leftMargin: Theme.spacing
            anchors.right: time.left
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Label {
                Layout.fillWidth: true
                text: row.title
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                font.weight: Font.Medium
                color: Theme.primaryText
            }
            Label {
                Layout.fillWidth: true
                visible: row.comment.length > 0
                text: row.comment
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnoteSize
                color: Theme.secondaryText
            }
        }
        Label {
            id: time
            anchors.right: stop.visible ? stop.left : parent.right
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: row.running ? Durations.timer(row.start, Clock.now)
                              : Qt.formatTime(row.start, "hh:mm") + " – " + Qt.formatTime(row.end, "hh:mm")
            font.family: Theme.fontFamily
            font.pixelSize: Theme.monospacedDigitsSize
            color: row.running ? Theme.running : Theme.secondaryText
        }
        IconButton {
            id: stop
            objectName: "stopButton_" + row.recordId
            visible: row.running
            anchors.right: parent.right
            anchors.rightMargin: Theme.smallSpacing
            anchors.verticalCenter: parent.verticalCenter
            symbol: "stop.fill"
            tint: Theme.destructive
            iconSize: 12
            toolTip: "Stop"
            onClicked: App.commands.stopTimer(row.recordId)
        }
        Rectangle {
            visible: !row.last
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacing + 22
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            height: 1
            color: Theme.separator
        }
    }
}
