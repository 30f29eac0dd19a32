import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// Date and time typed in the user's locale (its short date, as every date field and caption shows
// it, and its short time, as messages write it too), with a month grid to pick the day. A typed
// time is taken as typed, seconds included (none typed: zero); a new day keeps the time of day, and
// so does a date field without the time (`showTime` false).
RowLayout {
    id: field

    property date dateTime: new Date()
    property var locale: Qt.locale()
    property bool showTime: true
    signal edited(date dateTime)
    // Text typed into the date or the time that is not taken yet (it is on Return or when the
    // field loses the keys).
    readonly property bool hasTypedText: dateText.text !== formattedDate(dateTime)
                                         || (showTime && timeText.text !== formattedTime(dateTime))

    spacing: Theme.tightSpacing

    function formattedDate(value) { return value.toLocaleDateString(field.locale, DateStyles.shortDateFormat) }
    function formattedTime(value) { return value.toLocaleTimeString(field.locale, DateStyles.shortTimeFormat) }

    // Typing replaces a field's text; show the value in the locale's format again.
    function resync() {
        dateText.text = Qt.binding(() => formattedDate(field.dateTime))
        timeText.text = Qt.binding(() => formattedTime(field.dateTime))
    }
    onDateTimeChanged: resync()

    function commit(next) {
        if (isNaN(next.getTime()))
            return
        if (next.getTime() !== field.dateTime.getTime())
            field.edited(next)
    }

    // The first of the formats that reads the text; an invalid date when none does.
    function parsedWith(parse, text, formats) {
        const trimmed = text.trim()
        for (const format of formats) {
            const parsed = parse(field.locale, trimmed, format)
            if (!isNaN(parsed.getTime()))
                return parsed
        }
        return new Date(NaN)
    }
    // A typed time in the locale's forms and the other common ones: 14:30 or 2:30 PM whether or not
    // the locale shows seconds or a 12-hour clock. (Days are read in C++: DateStyles.typedDay.)
    function parsedTime(text) {
        return parsedWith((locale, value, format) => Date.fromLocaleTimeString(locale, value, format), text,
                          [DateStyles.shortTimeFormat, Locale.ShortFormat, Locale.LongFormat, "H:mm", "H:mm:ss",
                           "h:mm AP", "h:mm:ss AP", "h:mmAP", "h:mm ap", "h:mmap", "h AP", "hAP"])
    }

    // A day as numbers (month 1-12) on the shown time of day.
    function commitDay(year, month, day) {
        const next = new Date(field.dateTime.getTime())
        next.setFullYear(year, month - 1, day)
        commit(next)
    }

    function commitDate(text) {
        if (text === formattedDate(field.dateTime))
            return
        const day = DateStyles.typedDay(text)
        if (day.length === 3)
            commitDay(day[0], day[1], day[2])
        resync()
    }

    function commitTime(text) {
        if (text === formattedTime(field.dateTime))
            return
        const parsed = parsedTime(text)
        if (!isNaN(parsed.getTime())) {
            const next = new Date(field.dateTime.getTime())
            next.setHours(parsed.getHours(), parsed.getMinutes(), parsed.getSeconds(), 0)
            commit(next)
        }
        resync()
    }

    // Wide enough for any date and time of the locale's short formats.
    TextMetrics {
        id: dateMetrics
        font.pixelSize: Theme.bodySize
        text: field.formattedDate(new Date(2028, 11, 28, 23, 58))
    }
    TextMetrics {
        id: timeMetrics
        font.pixelSize: Theme.bodySize
        text: field.formattedTime(new Date(2028, 11, 28, 23, 58))
    }

    TextField {
        id: dateText
        objectName: field.objectName + "-date"
        Layout.preferredWidth: Math.max(Theme.dateFieldMinWidth, dateMetrics.advanceWidth + leftPadding + rightPadding + Theme.fieldPadding)
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.bodySize
        text: field.formattedDate(field.dateTime)
        onEditingFinished: field.commitDate(text)
    }
    TextField {
        id: timeText
        objectName: field.objectName + "-time"
        visible: field.showTime
        Layout.preferredWidth: Math.max(Theme.timeFieldMinWidth, timeMetrics.advanceWidth + leftPadding + rightPadding + Theme.fieldPadding)
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.bodySize
        text: field.formattedTime(field.dateTime)
        onEditingFinished: field.commitTime(text)
    }
    ToolButton {
        id: calendarButton
        objectName: field.objectName + "-calendar"
        text: "▾"
        implicitWidth: Theme.calendarButtonWidth
        font.pixelSize: Theme.bodySize
        palette.buttonText: Theme.secondaryText
        onClicked: {
            calendar.month = field.dateTime.getMonth()
            calendar.year = field.dateTime.getFullYear()
            calendarContent.active = true
            // Under the field, its right edge on the field's, unless that would leave the window.
            calendar.x = Math.max(Math.min(0, field.width - calendar.implicitWidth), -field.mapToItem(null, 0, 0).x)
            calendar.open()
        }
        ToolTip.text: "Choose a day"
        ToolTip.visible: hovered
        ToolTip.delay: Theme.toolTipDelay
    }

    Popup {
        id: calendar
        objectName: field.objectName + "-popup"
        y: calendarButton.y + calendarButton.height + Theme.popupGap
        padding: Theme.popupPadding
        modal: false
        focus: true
        background: Rectangle {
            radius: Theme.cornerRadius
            color: Theme.cardBackground
            border.color: Theme.separator
        }
        // The month shown, which the arrows turn.
        property int month: 0
        property int year: 0

        // The grid is made the first time the calendar opens: most fields are never opened, and a
        // window shows several.
        Loader {
            id: calendarContent
            active: false
            sourceComponent: ColumnLayout {
                spacing: Theme.smallSpacing
                RowLayout {
                    Layout.fillWidth: true
                    ToolButton {
                        objectName: field.objectName + "-previous"
                        text: "‹"
                        palette.buttonText: Theme.primaryText
                        onClicked: {
                            if (calendar.month === 0) { calendar.month = 11; calendar.year -= 1 } else { calendar.month -= 1 }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        font.bold: true
                        color: Theme.primaryText
                        text: DateStyles.monthOfYear(calendar.year, calendar.month + 1)
                    }
                    ToolButton {
                        objectName: field.objectName + "-next"
                        text: "›"
                        palette.buttonText: Theme.primaryText
                        onClicked: {
                            if (calendar.month === 11) { calendar.month = 0; calendar.year += 1 } else { calendar.month += 1 }
                        }
                    }
                }
                DayOfWeekRow {
                    // Weeks start where the history's do.
                    locale: CalendarContext.gridLocale
                    Layout.fillWidth: true
                    delegate: Label {
                        required property string shortName
                        text: shortName
                        horizontalAlignment: Text.AlignHCenter
                        color: Theme.secondaryText
                        font.pixelSize: Theme.captionSize
                    }
                }
                MonthGrid {
                    id: grid
                    objectName: field.objectName + "-grid"
                    locale: CalendarContext.gridLocale
                    month: calendar.month
                    year: calendar.year
                    Layout.preferredWidth: Theme.monthGridWidth
                    delegate: Label {
                        id: day
                        required property var model
                        objectName: model.month === grid.month ? field.objectName + "-day-" + model.day : ""
                        readonly property bool chosen: model.year === field.dateTime.getFullYear()
                                                       && model.month === field.dateTime.getMonth()
                                                       && model.day === field.dateTime.getDate()
                        text: model.day
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        // Days of the months around stay readable, only paler.
                        color: chosen ? Theme.accentText : model.month === grid.month ? Theme.fieldText : Theme.tertiaryText
                        background: Rectangle {
                            radius: height / 2
                            color: day.chosen ? Theme.brandOrange : "transparent"
                        }
                    }
                    // The grid hands out the clicked day as the start of that day in UTC: its UTC parts
                    // name the day in every zone.
                    onClicked: (date) => {
                        field.commitDay(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate())
                        calendar.close()
                    }
                }
            }
        }
    }
}
