/*
 * Keeps the lists and banner texts of the main window in step with the app state. Each class holds
 * a guarded pointer to the state, connects the state's change signals to its refresh, then calls
 * refresh once for the first fill. A refresh reads the current lists, turns each entry into a map
 * of role names to values and hands the whole list to setRows. Today's model also keeps a running
 * total, and the storage banner holds two strings instead of rows. Without a state, they all stay
 * empty.
 */
#include "MainModels.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

#include "StorageWarningSummary.h"
#include "app/components/ViewClock.h"
#include "app/records/MainRecordRow.h"
#include "app/state/AppState.h"
#include "app/state/InstalledAppState.h"
#include "shared/utilities/DurationFormatter.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

namespace {

// The clock is read once for the whole list, so the running records of one refresh are all
// measured to the same moment.
QList<QVariantMap> rowsOf(const QList<TimeRecord>& records, const AppState& state) {
    const QDateTime now = ViewClock::currentTime();
    QList<QVariantMap> rows;
    rows.reserve(records.size());
    for (const TimeRecord& record : records)
        rows.append(mainRecordRow(record, state.tagsByID(), now));
    return rows;
}

} // namespace

RunningTimersModel::RunningTimersModel(QObject* parent) : RunningTimersModel(installedAppState(), parent) {}

// The tag name and colour are copied into each row, so a change of tags has to rebuild the rows
// even when the timers stay the same.
RunningTimersModel::RunningTimersModel(AppState* state, QObject* parent)
    : KeyedListModel(QStringLiteral("recordId"), mainRecordRoles(), parent), m_state(state) {
    if (!m_state)
        return;
    connect(m_state, &AppState::runningTimersChanged, this, &RunningTimersModel::refresh);
    connect(m_state, &AppState::tagsChanged, this, &RunningTimersModel::refresh);
    // The signals only tell of later changes, so what the state already holds has to be fetched
    // here.
    refresh();
}

void RunningTimersModel::refresh() {
    if (m_state)
        setRows(rowsOf(m_state->runningTimers(), *m_state));
}

TodayRecordsModel::TodayRecordsModel(QObject* parent)
    : KeyedListModel(QStringLiteral("recordId"), mainRecordRoles(), parent), m_state(installedAppState()) {
    if (!m_state)
        return;
    connect(m_state, &AppState::todayRecordsChanged, this, &TodayRecordsModel::refresh);
    connect(m_state, &AppState::tagsChanged, this, &TodayRecordsModel::refresh);
    refresh();
}

QList<TimeRecord> TodayRecordsModel::completedNewestFirst(const QList<TimeRecord>& todayRecords) {
    QList<TimeRecord> completed;
    for (const TimeRecord& record : todayRecords)
        if (!record.isRunning())
            completed.append(record);
    // The stable sort keeps records with equal start times in the order of today's list. Finished
    // records started at 09:00 and 11:00 come out as 11:00, 09:00; one still running is left out
    // before the sort.
    std::stable_sort(completed.begin(), completed.end(),
                     [](const TimeRecord& a, const TimeRecord& b) { return a.startTime() > b.startTime(); });
    return completed;
}

// Rows and total come from the same list without duplicates, but the rows leave out running
// records while the total counts them. A finished record of 600 seconds and a timer started 120
// seconds ago give one row and a total of 720.
void TodayRecordsModel::refresh() {
    if (!m_state)
        return;
    // A stale copy listed twice counts and shows once.
    QList<TimeRecord> today;
    // The first copy of an identifier wins; later ones are dropped before anything is counted.
    QSet<QUuid> seen;
    for (const TimeRecord& record : m_state->todayRecords()) {
        if (!seen.contains(record.id())) {
            seen.insert(record.id());
            today.append(record);
        }
    }
    setRows(rowsOf(completedNewestFirst(today), *m_state));
    const QDateTime now = ViewClock::currentTime();
    double total = 0;
    for (const TimeRecord& record : today)
        total += record.duration(now);
    // Both total properties share this signal, so the new value is stored before it is emitted and
    // readers get it at once.
    if (total != m_totalSeconds) {
        m_totalSeconds = total;
        emit totalChanged();
    }
}

QString TodayRecordsModel::totalText() const {
    return DurationFormatter::paddedMinutesFormat(m_totalSeconds);
}

// Reads the row as it stands now, including a change that updateRecord has put there since the
// last refresh.
QVariantMap TodayRecordsModel::recordJson(const QString& recordId) const {
    const int at = indexOfKey(recordId);
    return at < 0 ? QVariantMap() : get(at).value(QStringLiteral("record")).toMap();
}

// Changes one row only: the app state and the total keep their values, and the row keeps its place
// even if its start time changed, until the next refresh rebuilds the list. False means the JSON
// gave no record, the record has no row here, or there is no app state.
bool TodayRecordsModel::updateRecord(const QVariantMap& json) {
    std::optional<TimeRecord> record;
    try {
        record = TimeRecord::fromJson(QJsonObject::fromVariantMap(json));
    } catch (const std::exception&) {
        return false;
    }
    qCInfo(AppLogger::tracking()) << "[TodaySection] onRecordUpdated:" << UuidText::format(record->id())
                                  << "images:" << record->images().size();
    // Row keys are written by the same formatter in mainRecordRow, so the identifier has to go
    // through it before the lookup.
    const QString key = UuidText::format(record->id());
    const int at = indexOfKey(key);
    if (at < 0 || !m_state) {
        // Moved to another day by the edit: the reload takes it out of today's rows.
        qCInfo(AppLogger::tracking()) << "[TodaySection] record no longer among today's records";
        return false;
    }
    qCInfo(AppLogger::tracking()) << "[TodaySection] updating record at index" << at;
    return replaceRow(mainRecordRow(*record, m_state->tagsByID(), ViewClock::currentTime()));
}

PendingDeletionsModel::PendingDeletionsModel(QObject* parent)
    : KeyedListModel(QStringLiteral("deletionId"),
                     {QStringLiteral("deletionId"), QStringLiteral("deletedAtMs"), QStringLiteral("record")},
                     parent),
      m_state(installedAppState()) {
    if (!m_state)
        return;
    connect(m_state, &AppState::pendingDeletionsChanged, this, &PendingDeletionsModel::refresh);
    refresh();
}

// The deletion time goes out as a double, the number type of QML's JavaScript and the one
// MainText::remainingSeconds takes. Milliseconds since the epoch fit in it exactly.
void PendingDeletionsModel::refresh() {
    if (!m_state)
        return;
    QList<QVariantMap> rows;
    for (const PendingDeletion& deletion : m_state->pendingDeletions())
        rows.append({{QStringLiteral("deletionId"), UuidText::format(deletion.id)},
                     {QStringLiteral("deletedAtMs"), double(deletion.deletedAt.toMSecsSinceEpoch())},
                     {QStringLiteral("record"), deletion.record.toJson().toVariantMap()}});
    setRows(rows);
}

ErrorNoticesModel::ErrorNoticesModel(QObject* parent)
    : KeyedListModel(QStringLiteral("noticeId"),
                     {QStringLiteral("noticeId"), QStringLiteral("message"), QStringLiteral("information")},
                     parent),
      m_state(installedAppState()) {
    if (!m_state)
        return;
    connect(m_state, &AppState::errorNoticesChanged, this, &ErrorNoticesModel::refresh);
    refresh();
}

void ErrorNoticesModel::refresh() {
    if (!m_state)
        return;
    QList<QVariantMap> rows;
    for (const ErrorNotice& notice : m_state->errorNotices())
        rows.append({{QStringLiteral("noticeId"), notice.id.toString()},
                     {QStringLiteral("message"), notice.message},
                     {QStringLiteral("information"), notice.information}});
    setRows(rows);
}

StorageWarningState::StorageWarningState(QObject* parent) : QObject(parent), m_state(installedAppState()) {
    if (!m_state)
        return;
    connect(m_state, &AppState::storageWarningsChanged, this, &StorageWarningState::refresh);
    connect(m_state, &AppState::tagsUnavailableChanged, this, &StorageWarningState::refresh);
    refresh();
}

void StorageWarningState::refresh() {
    if (!m_state)
        return;
    const std::optional<StorageWarningSummary> summary =
        StorageWarningSummary::from(m_state->storageWarnings(), m_state->tagsUnavailable());
    // No summary becomes two empty strings, and isVisible takes an empty title as hidden.
    const QString title = summary ? summary->title : QString();
    const QString subtitle = summary ? summary->subtitle : QString();
    // Many changes to the warnings lead to the same two lines, so bindings are woken only when a
    // text differs.
    if (title == m_title && subtitle == m_subtitle)
        return;
    m_title = title;
    m_subtitle = subtitle;
    emit changed();
}

} // namespace quorva
