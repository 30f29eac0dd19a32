import QtQuick
import QtQuick.Controls
import Quorva

// A date of the header's range editor, typed as year-month-day. A new day keeps the time of day
// of the date it replaces; text that is no date puts the shown date back.
TextField {
    id: field
    property date date
    signal picked(date date)

    function show() { text = Qt.formatDate(field.date, "yyyy-MM-dd") }
    onDateChanged: show()
    Component.onCompleted: show()

    implicitWidth: 108
    font.pixelSize: Theme.subheadlineSize
    horizontalAlignment: Text.AlignHCenter
    validator: RegularExpressionValidator { regularExpression: /\d{0,4}-?\d{0,2}-?\d{0,2}/ }
    onEditingFinished: {
        const parts = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(text)
        const old = field.date
        if (parts) {
            const picked = new Date(Number(parts[1]), Number(parts[2]) - 1, Number(parts[3]),
                                    old.getHours(), old.getMinutes(), old.getSeconds())
            if (picked.getMonth() === Number(parts[2]) - 1 && picked.getDate() === Number(parts[3])) {
                field.picked(picked)
                return
            }
        }
        show()
    }
}
