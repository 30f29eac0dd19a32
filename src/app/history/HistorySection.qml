import QtQuick
import QtQuick.Controls
import Quorva

// The history of the main window: the range (as a caption, or as two dates while the calendar is
// open), the calendar range picker, the tag filter, the total with the share button, and one row
// per month of the records that pass the filter. A tapped record opens in the one editor sheet of
// the section; while it is open, or while the export is, nothing reloads underneath.
Column {
    id: section
    objectName: "historySection"
    // The scrolling list around the section, which the sticky labels follow.
    property Flickable flickable: null
    property bool calendarExpanded: false
    readonly property HistoryController controller: HistoryController { appState: App.state }
    // The newest copy of the record being edited; none once it is no longer loaded.
    property var editingRecord: null
    function refreshEditingRecord() {
        const id = controller.editingRecordId
        const found = id === "" ? {} : controller.recordJson(id)
        editingRecord = Object.keys(found).length > 0 ? found : null
    }
    Connections {
        target: section.controller
        function onRecordsChanged() {
            section.refreshEditingRecord()
            section.relayout()
        }
        function onPausedChanged() {
            if (section.controller.editingRecordId !== "")
                section.editedRecordId = section.controller.editingRecordId
            section.refreshEditingRecord()
        }
    }

    // The rows of the days are built as they come near the visible part of the list; this tells
    // them to look again: on scrolling, and after a new layout has been polished.
    signal viewportChanged()
    property bool layoutPending: false
    function relayout() {
        layoutPending = true
        if (Window.window)
            Window.window.update()
    }
    Connections {
        target: section.flickable
        function onContentYChanged() { section.viewportChanged() }
        function onHeightChanged() { section.viewportChanged() }
        function onContentHeightChanged() { section.relayout() }
    }
    Connections {
        target: section.layoutPending ? section.Window.window : null
        function onAfterAnimating() {
            section.layoutPending = false
            section.viewportChanged()
        }
    }
    onCalendarExpandedChanged: {
        if (calendarExpanded)
            rangeEditor.active = true
        relayout()
        // The keys on the control that hides go to the one shown in its place: the range's first
        // field on opening, the caption on closing.
        if (calendarExpanded && caption.activeFocus)
            Qt.callLater(() => {
                const first = rangeEditor && rangeEditor.item ? rangeEditor.item.nextItemInFocusChain(true) : null
                if (first)
                    first.forceActiveFocus(Qt.TabFocusReason)
            })
        else if (!calendarExpanded && rangeEditor.item && hasActiveFocus(rangeEditor.item))
            caption.forceActiveFocus(Qt.TabFocusReason)
    }
    function hasActiveFocus(container) {
        const focused = Window.window ? Window.window.activeFocusItem : null
        for (let up = focused; up; up = up.parent) {
            if (up === container)
                return true
        }
        return false
    }

    property bool editorShown: false
    onEditingRecordChanged: {
        if (editingRecord !== null)
            editorShown = true
        else if (editorSlot.item)
            editorSlot.item.close()
    }

    // A record deleted from its editor (once the sheet has closed) or with Delete on its row, where
    // its row was in the section and the day's records grid it was in: the keys go to the row
    // nearest there in that day, else in the nearest day.
    signal recordLeaving(string recordId, real y, Item day)
    // The editor of a record has closed otherwise: the keys go to its row, at `y` in the section.
    signal editorLeft(string recordId, real y)
    property var deleting: null
    // The record the editor was last opened on.
    property string editedRecordId: ""
    function rowOf(recordId) {
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.activeFocusOnTab && child.recordId === recordId)
                    return child
                const found = walk(child)
                if (found)
                    return found
            }
            return null
        }
        return walk(section)
    }
    function deleteFromEditor(record) {
        const row = rowOf(record.id)
        deleting = { recordId: record.id, y: row ? row.mapToItem(section, 0, 0).y : 0, day: row ? row.parent : null }
        return section.controller.deleteRecord(record.id)
    }
    // Delete on a row: the keys, which were on it, go to the nearest row that remains.
    function deleteFromRow(record) {
        const row = rowOf(record.id)
        const y = row ? row.mapToItem(section, 0, 0).y : 0
        const day = row ? row.parent : null
        section.controller.deleteRecord(record.id)
        recordLeaving(record.id, y, day)
    }
    function editorClosed() {
        const deleted = deleting
        deleting = null
        if (deleted && Object.keys(section.controller.recordJson(deleted.recordId)).length === 0) {
            recordLeaving(deleted.recordId, deleted.y, deleted.day)
        } else if (editedRecordId !== "") {
            const row = rowOf(editedRecordId)
            editorLeft(editedRecordId, row ? row.mapToItem(section, 0, 0).y : 0)
        }
    }

    // The share button froze the history for the report and export sheet; the sheet's owner sets
    // controller.exportOpen back to false when it closes.
    signal exportRequested(var snapshot)

    spacing: Theme.historySpacing
    topPadding: Theme.tightSpacing
    bottomPadding: Theme.mediumSpacing

    Connections {
        target: section.controller
        function onExportRequested(snapshot) { section.exportRequested(snapshot) }
    }

    // The header with the calendar row under it. The row grows open and fades in, and shrinks and
    // fades out, over 0.3 s easing out; the rows below follow its lower edge as it moves. Its
    // height includes the gap above it, so a closed row leaves the section's spacing as it was.
    Column {
        width: section.width
        // Escape closes the range picker, from its fields or its calendar.
        Keys.onEscapePressed: event => {
            event.accepted = section.calendarExpanded
            section.calendarExpanded = false
        }

        Row {
            objectName: "historyHeader"
            x: Theme.pageMargin
            height: Theme.listRowHeight
            spacing: Theme.historySpacing
            HistoryPillToggle {
                objectName: "calendarToggle"
                anchors.verticalCenter: parent.verticalCenter
                checked: section.calendarExpanded
                onClicked: section.calendarExpanded = !section.calendarExpanded
            }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: section.calendarExpanded ? rangeEditor.implicitWidth : caption.implicitWidth
                height: Theme.controlHeight
                // The two date fields are made the first time the calendar opens, and then kept.
                Loader {
                    id: rangeEditor
                    visible: section.calendarExpanded
                    active: false
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: Row {
                        spacing: Theme.historySpacing
                        EditorDateTimeField {
                            objectName: "historyStartField"
                            showTime: false
                            dateTime: section.controller.startDate
                            onEdited: day => section.controller.startDate = day
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "—"
                            font.pixelSize: Theme.captionSize
                            color: Theme.secondaryText
                        }
                        EditorDateTimeField {
                            objectName: "historyEndField"
                            showTime: false
                            dateTime: section.controller.endDate
                            onEdited: day => section.controller.endDate = day
                        }
                    }
                }
                HistoryLinkButton {
                    id: caption
                    objectName: "historyRangeCaption"
                    visible: !section.calendarExpanded
                    anchors.verticalCenter: parent.verticalCenter
                    // Read again as the day changes too: a window left open overnight names the
                    // range against the new day.
                    text: {
                        Clock.today
                        return section.controller.rangeCaption
                    }
                    Accessible.name: text
                    linkColor: Theme.primaryText
                    onClicked: section.calendarExpanded = true
                }
            }
        }

        Item {
            id: calendarRow
            objectName: "calendarRow"
            // 0 closed, 1 open; everything that animates follows this one value.
            property real progress: section.calendarExpanded ? 1 : 0
            Behavior on progress {
                NumberAnimation { duration: Theme.expandDuration; easing.type: Easing.OutQuad }
            }
            visible: progress > 0
            width: section.width
            // Whole pixels, so the rows below never sit between two.
            height: Math.round(progress * (calendarLoader.height + section.spacing))
            // What the row shows of its card while it opens or closes.
            readonly property real cardHeight: Math.max(0, height - section.spacing)

            Loader {
                id: calendarLoader
                objectName: "calendarCard"
                x: Theme.pageMargin
                y: section.spacing
                // Made anew on each opening, so the picker starts at the current month; kept
                // while the row closes, and unloaded once it has closed.
                active: section.calendarExpanded || calendarRow.progress > 0
                opacity: calendarRow.progress
                width: section.width - 2 * Theme.pageMargin
                // The card grows with the row, corners and padding whole, and shows as much of
                // the picker as fits inside; once open nothing is cut.
                sourceComponent: Item {
                    height: picker.implicitHeight + 2 * Theme.cardPadding
                    Rectangle {
                        width: Math.min(parent.width, picker.implicitWidth + 2 * Theme.cardPadding)
                        height: calendarRow.cardHeight
                        radius: Math.min(Theme.cardRadius, height / 2)
                        color: Theme.cardBackground
                    }
                    Item {
                        x: Theme.cardPadding
                        y: Theme.cardPadding
                        width: picker.implicitWidth
                        height: Math.max(0, calendarRow.cardHeight - 2 * Theme.cardPadding)
                        clip: calendarRow.progress < 1
                        HistoryCalendarPicker {
                            id: picker
                            controller: section.controller
                        }
                    }
                }
            }
        }
    }

    HistoryTagFilter {
        x: Theme.pageMargin
        width: section.width - 2 * Theme.pageMargin
        filter: section.controller.tagFilter
    }

    Item {
        objectName: "historyTotalRow"
        x: Theme.pageMargin
        width: section.width - 2 * Theme.pageMargin
        height: Theme.listRowHeight
        Label {
            objectName: "historyTotal"
            anchors.verticalCenter: parent.verticalCenter
            text: section.controller.totalText
            font.pixelSize: Theme.subheadlineSize
            font.weight: Font.Medium
            color: Theme.primaryText
        }
        Button {
            objectName: "shareButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            enabled: section.controller.hasRecords
            width: Theme.shareButtonWidth
            height: Theme.smallButtonSize
            Accessible.name: "Share"
            contentItem: Item {
                HistorySymbol {
                    anchors.centerIn: parent
                    width: Theme.shareSymbolWidth
                    height: Theme.symbolSize
                    name: "square.and.arrow.up"
                    color: parent.parent.enabled ? Theme.accent : Theme.secondaryText
                    opacity: parent.parent.enabled ? 1 : Theme.disabledOpacity
                }
            }
            onClicked: section.controller.requestExport()
        }
    }

    // Up and Down walk the records across days and months, as one list, and past its ends on to
    // the rows around the section when `passEdge` (see RecordsGrid) says how.
    property var passEdge: null
    function focusMonth(index, step) {
        if (index < 0 || index >= months.count)
            return typeof section.passEdge === "function" && section.passEdge(step) === true
        return months.itemAt(index).focusEdge(step)
    }
    // The first record (step 1) or the last (step -1) takes the keys, if there is one.
    function focusEdge(step) {
        const index = step > 0 ? 0 : months.count - 1
        return index >= 0 && index < months.count && months.itemAt(index).focusEdge(step)
    }

    // Keyed by month: a change of the records keeps the months (and the days and rows made in
    // them) instead of making them anew, which would drop the keys and the list's place.
    KeyedListModel {
        id: monthsModel
        keyRole: "id"
        roles: ["id", "label", "days"]
        rows: section.controller.monthGroups
    }
    Repeater {
        id: months
        objectName: "historyMonths"
        model: monthsModel
        Rectangle {
            id: card
            required property string label
            required property var days
            required property int index
            function focusEdge(step) { return monthRow.focusEdge(step) }
            x: Theme.pageMargin
            width: section.width - 2 * Theme.pageMargin
            height: monthRow.height + 2 * Theme.monthCardPadding
            radius: Theme.cardRadius
            color: Theme.cardBackground
            HistoryMonthRow {
                id: monthRow
                x: Theme.monthCardPadding
                y: Theme.monthCardPadding
                width: card.width - 2 * Theme.monthCardPadding
                height: implicitHeight
                month: ({ label: card.label, days: card.days })
                showPeriod: section.controller.showPeriod
                showDay: section.controller.showDay
                flickable: section.flickable
                viewport: section
                controller: section.controller
                onRecordTapped: id => section.controller.editingRecordId = id
                onRecordDeleteRequested: record => section.deleteFromRow(record)
                passEdge: step => section.focusMonth(card.index + step, step)
            }
        }
    }

    Loader {
        objectName: "historyEditorSlot"
        id: editorSlot
        // Made when a record is opened; kept until its sheet has closed.
        active: section.editorShown
        sourceComponent: RecordEditorSheet {
            objectName: "historyEditorSheet"
            record: section.editingRecord ? section.editingRecord : ({})
            visible: true
            onClosed: {
                if (section.controller.editingRecordId !== "")
                    section.controller.editingRecordId = ""
                section.editorClosed()
                Qt.callLater(() => section.editorShown = section.editingRecord !== null)
            }
            onDismissEdit: section.controller.editingRecordId = ""
            onRecordUpdated: record => section.controller.recordUpdated(record)
            deleteAction: record => section.deleteFromEditor(record)
        }
    }
}
