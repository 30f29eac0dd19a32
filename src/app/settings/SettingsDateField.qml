import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// A labelled day: its text, and a month calendar to pick another. A day from C++ arrives as the
// start of that day in UTC, so it is read by its UTC parts; a picked day leaves as numbers (month
// 1-12), never as a script date, whose time of day would move it to another day in some zones.
RowLayout {
    id: field

    property string label: ""
    property string text: ""
    property date date: new Date()
    readonly property int year: date.getUTCFullYear()
    readonly property int month: date.getUTCMonth()
    readonly property int day: date.getUTCDate()
    signal picked(int year, int month, int day)

    Layout.fillWidth: true
    Layout.preferredHeight: Theme.rowHeight
    // The calendar lies in the window's overlay, outside the sheet: it goes when the sheet does.
    onVisibleChanged: if (!visible) picker.close()

    Label {
        Layout.fillWidth: true
        text: field.label
        font.pixelSize: Theme.bodySize
    }
    Button {
        objectName: field.objectName + "Button"
        text: field.text
        leftPadding: Theme.fieldPadding
        rightPadding: Theme.fieldPadding
        onClicked: {
            calendar.month = field.month
            calendar.year = field.year
            picker.open()
        }

        Popup {
            id: picker
            objectName: field.objectName + "Calendar"
            y: parent.height + Theme.popupGap
            x: parent.width - width
            padding: Theme.smallSpacing
            // Escape closes the calendar first, then the sheet under it.
            focus: true
            // A popup does not take the window's palette: its ground and every text are named here.
            background: Rectangle {
                radius: Theme.cornerRadius
                color: Theme.cardBackground
                border.color: Theme.separator
            }

            ColumnLayout {
                spacing: Theme.tinySpacing
                RowLayout {
                    Layout.fillWidth: true
                    ToolButton {
                        objectName: field.objectName + "PreviousMonth"
                        text: "\u2039"
                        palette.buttonText: Theme.primaryText
                        onClicked: {
                            if (calendar.month === 0) { calendar.month = 11; calendar.year -= 1 }
                            else calendar.month -= 1
                        }
                    }
                    Label {
                        objectName: field.objectName + "MonthTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: DateStyles.monthOfYear(calendar.year, calendar.month + 1)
                        font.bold: true
                        color: Theme.primaryText
                    }
                    ToolButton {
                        objectName: field.objectName + "NextMonth"
                        text: "\u203A"
                        palette.buttonText: Theme.primaryText
                        onClicked: {
                            if (calendar.month === 11) { calendar.month = 0; calendar.year += 1 }
                            else calendar.month += 1
                        }
                    }
                }
                DayOfWeekRow {
                    objectName: field.objectName + "Weekdays"
                    Layout.fillWidth: true
                    locale: calendar.locale
                    delegate: Label {
                        required property string shortName
                        text: shortName
                        horizontalAlignment: Text.AlignHCenter
                        color: Theme.secondaryText
                        font.pixelSize: Theme.captionSize
                    }
                }
                MonthGrid {
                    id: calendar
                    objectName: field.objectName + "Grid"
                    // Weeks start where the history's do.
                    locale: CalendarContext.gridLocale
                    Layout.fillWidth: true
                    Layout.preferredWidth: Theme.settingsMonthGridWidth
                    delegate: Label {
                        required property var model
                        // "exportFromDay-2025-3-7"
                        objectName: field.objectName + "Day-" + model.year + "-" + (model.month + 1) + "-" + model.day
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: model.day
                        font.bold: model.today
                        // Days of the months around stay readable, only paler.
                        color: model.year === field.year && model.month === field.month && model.day === field.day
                               ? Theme.accent : model.month === calendar.month ? Theme.primaryText : Theme.tertiaryText
                    }
                    onClicked: day => {
                        // The grid's day, too, is the start of the clicked day in UTC.
                        field.picked(day.getUTCFullYear(), day.getUTCMonth() + 1, day.getUTCDate())
                        picker.close()
                    }
                }
            }
        }
    }
}
