import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// A labelled date (no time of day): the day as text, and a month calendar to pick another.
RowLayout {
    id: field

    property string label: ""
    property date date: new Date()
    signal picked(date day)

    Layout.fillWidth: true
    Layout.preferredHeight: Theme.rowHeight

    Label {
        Layout.fillWidth: true
        text: field.label
        font.pixelSize: Theme.bodySize
    }
    Button {
        objectName: field.objectName + "Button"
        text: DateStyles.shortDate(field.date.getFullYear(), field.date.getMonth() + 1, field.date.getDate())
        onClicked: {
            calendar.month = field.date.getMonth()
            calendar.year = field.date.getFullYear()
            picker.open()
        }

        Popup {
            id: picker
            y: parent.height + 4
            x: parent.width - width
            padding: Theme.smallSpacing

            ColumnLayout {
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    ToolButton {
                        text: "\u2039"
                        onClicked: {
                            if (calendar.month === 0) { calendar.month = 11; calendar.year -= 1 }
                            else calendar.month -= 1
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: DateStyles.monthOfYear(calendar.year, calendar.month + 1)
                        font.bold: true
                    }
                    ToolButton {
                        text: "\u203A"
                        onClicked: {
                            if (calendar.month === 11) { calendar.month = 0; calendar.year += 1 }
                            else calendar.month += 1
                        }
                    }
                }
                DayOfWeekRow {
                    Layout.fillWidth: true
                    locale: calendar.locale
                }
                MonthGrid {
                    id: calendar
                    Layout.fillWidth: true
                    Layout.preferredWidth: 240
                    delegate: Label {
                        required property var model
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        opacity: model.month === calendar.month ? 1 : 0.35
                        text: model.day
                        font.bold: model.today
                        color: model.date.toDateString() === field.date.toDateString() ? Theme.accent : Theme.palette.text
                    }
                    onClicked: day => {
                        field.picked(day)
                        picker.close()
                    }
                }
            }
        }
    }
}
