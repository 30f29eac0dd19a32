#include "HistoryController.h"

#include <QJSEngine>
#include <QJsonObject>
#include <QPromise>

#include "HistoryLayout.h"
#include "app/components/ViewClock.h"
#include "app/records/MainRecordRow.h"
#include "app/records/RecordFormat.h"
#include "shared/models/HistoryGrouping.h"
#include "shared/tracking/ServiceError.h"
#include "shared/utilities/DateFormatters.h"
#include "shared/utilities/DurationFormatter.h"
#include "shared/utilities/FreedMemory.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

namespace {
// Records enough that letting go of them is worth handing the memory back.
constexpr qsizetype largeRange = 5000;
} // namespace

HistoryController::HistoryController(QObject* parent)
    : HistoryController(
          HistoryCalendar::current(), [] { return ViewClock::currentTime(); }, parent) {}

HistoryController::HistoryController(HistoryCalendar calendar, Now now, QObject* parent)
    : QObject(parent), m_calendar(std::move(calendar)), m_now(std::move(now)) {
    const QDate today = m_calendar.dayOf(m_now());
    const QDate first(today.year(), today.month(), 1);
    m_start = m_calendar.startOfDay(first);
    m_end = m_calendar.endOfDay(QDate(today.year(), today.month(), today.daysInMonth()));

    // Several causes of a reload often arrive together (a load raises the revision and replaces
    // today's records): they make one load.
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(0);
    connect(&m_reloadTimer, &QTimer::timeout, this, &HistoryController::reload);
    connect(&m_tagFilter, &TagFilterController::selectionChanged, this, &HistoryController::recompute);
    connect(this, &HistoryController::rangeChanged, this, &HistoryController::scheduleReload);
}

void HistoryController::setAppState(AppState* state) {
    if (state == m_state)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_stateConnections))
        disconnect(connection);
    m_stateConnections.clear();
    m_state = state;
    if (state) {
        m_stateConnections = {
            connect(state, &AppState::historyRevisionChanged, this, &HistoryController::scheduleReload),
            connect(state, &AppState::todayRecordsChanged, this, &HistoryController::scheduleReload),
            connect(state, &AppState::storageWarningsChanged, this, &HistoryController::scheduleReload),
            // A first load that published nothing (it failed) leaves the revision where it was.
            connect(state, &AppState::isLoadingChanged, this,
                    [this] {
                        if (m_awaitingFirstLoad && !m_state->isLoading())
                            scheduleReload();
                    }),
            // Rows show their tag's current name and colour, also when the days stay the same.
            connect(state, &AppState::tagsChanged, this,
                    [this] {
                        m_tagFilter.setTags(m_state->tags());
                        recompute();
                    }),
        };
        m_tagFilter.setTags(state->tags());
    }
    emit appStateChanged();
    scheduleReload();
}

void HistoryController::setStartDate(const QDateTime& start) {
    if (!start.isValid() || start == m_start)
        return;
    m_start = start;
    if (m_end.isValid() && m_start > m_end)
        m_end = m_calendar.endOfDay(m_calendar.dayOf(m_start));
    emit rangeChanged();
}

void HistoryController::setEndDate(const QDateTime& end) {
    if (!end.isValid() || end == m_end)
        return;
    m_end = end;
    if (m_start.isValid() && m_end < m_start)
        m_start = m_calendar.startOfDay(m_calendar.dayOf(m_end));
    emit rangeChanged();
}

void HistoryController::setRange(const QDateTime& start, const QDateTime& end) {
    if (start == m_start && end == m_end)
        return;
    m_start = std::min(start, end);
    m_end = std::max(start, end);
    emit rangeChanged();
}

QString HistoryController::rangeCaption() const {
    return RangeDescription(m_start, m_end, m_now(), m_calendar).text();
}

void HistoryController::setEditingRecordId(const QString& id) {
    if (id == m_editingRecordId)
        return;
    const bool wasPaused = paused();
    m_editingRecordId = id;
    emit pausedChanged();
    if (wasPaused && !paused())
        scheduleReload();
}

void HistoryController::setExportOpen(bool open) {
    if (open == m_exportOpen)
        return;
    const bool wasPaused = paused();
    m_exportOpen = open;
    emit pausedChanged();
    if (wasPaused && !paused())
        scheduleReload();
}

void HistoryController::scheduleReload() {
    if (!paused() && m_state)
        m_reloadTimer.start();
}

void HistoryController::reload() {
    if (!m_state || !m_state->trackingService() || m_awaitingViews)
        return;
    // What the window shows first is the state's first load; the history's rows come after it,
    // and the records read before it is published would be read again when it is.
    if (m_state->historyRevision() == 0 && m_state->isLoading()) {
        m_awaitingFirstLoad = true;
        return;
    }
    if (m_awaitingFirstLoad) {
        m_awaitingFirstLoad = false;
        m_awaitingViews = true;
        auto* drawn = new QFutureWatcher<void>(this);
        connect(drawn, &QFutureWatcherBase::finished, this, [this, drawn] {
            drawn->deleteLater();
            m_awaitingViews = false;
            reload();
        });
        drawn->setFuture(m_state->firstLoadDrawn());
        return;
    }
    const int generation = ++m_generation;
    const QDateTime from = m_calendar.startOfDay(m_calendar.dayOf(m_start));
    // Up to the last moment of the last day: a record that starts at the next midnight belongs to
    // the next day, and the export of the same range leaves it out as well.
    const QDateTime to = m_calendar.startOfDay(m_calendar.dayOf(m_end).addDays(1)).addMSecs(-1);
    auto* watcher = new QFutureWatcher<QList<TimeRecord>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A newer range or a newer cause of reloading has started its own load.
        if (generation != m_generation)
            return;
        try {
            setRecords(watcher->future().result());
            emit loaded();
        } catch (const ServiceError& error) {
            if (m_state)
                m_state->reportError(error.message());
        } catch (const std::exception& error) {
            if (m_state)
                m_state->reportError(QString::fromUtf8(error.what()));
        }
    });
    watcher->setFuture(m_state->trackingService()->getRecords(from, to));
}

void HistoryController::setRecords(const QList<TimeRecord>& records) {
    const bool shrinking = m_records.size() >= largeRange && records.size() < m_records.size() / 2;
    m_records = records;
    recompute();
    // Leaving a long range frees its records and, once the views have dropped them, its rows. The
    // script values the views made of the range stay until the engine collects them, and hold on to
    // pages all over the heap: collected first, much more of the memory goes back.
    if (shrinking)
        QTimer::singleShot(std::chrono::seconds(1), this, [this] {
            if (QJSEngine* engine = qjsEngine(this))
                engine->collectGarbage();
            returnFreedMemory();
        });
}

void HistoryController::recompute() {
    m_filtered = filterHistoryRecords(m_records, m_tagFilter.selection());
    m_groups = groupRecordsByMonth(m_filtered, m_calendar.timeZone());
    m_visibility = HistoryVisibility::compute(m_filtered, m_now(), m_calendar);
    m_total = totalDuration(m_filtered);
    m_monthsCache.clear();
    ++m_rowsRevision;
    emit rowsRevisionChanged();
    emit recordsChanged();
}

QVariantList HistoryController::monthGroups() const {
    if (!m_monthsCache.isEmpty() || m_groups.isEmpty())
        return m_monthsCache;
    // Only what the month rows need to lay out every day at its height; a day's records are
    // turned into rows when the day is built (dayRows), so a long range costs little up front.
    const LocaleDateFormat monthName =
        DateFormatters::monthName().pinned(m_calendar.locale(), m_calendar.timeZone());
    for (const MonthGroup& group : m_groups) {
        QVariantList days;
        for (const DayGroup& day : group.dayGroups()) {
            double recordsHeight = 0;
            for (const TimeRecord& record : day.records())
                recordsHeight += HistoryLayout::recordRowHeight +
                                 (RecordFormat::hasSecondRow(record) ? HistoryLayout::commentRowHeight : 0);
            days.append(QVariantMap{
                {QStringLiteral("key"), dayKey(day)},
                {QStringLiteral("label"), day.dayLabel()},
                {QStringLiteral("recordsHeight"), recordsHeight},
            });
        }
        m_monthsCache.append(QVariantMap{
            {QStringLiteral("id"), group.id()},
            {QStringLiteral("label"), group.periodLabel(m_visibility.includeYearInPeriod, monthName)},
            {QStringLiteral("days"), days},
        });
    }
    return m_monthsCache;
}

QString HistoryController::dayKey(const DayGroup& day) {
    return day.date().toString(Qt::ISODate);
}

QVariantList HistoryController::dayRows(const QString& key) const {
    const QHash<QUuid, Tag> tagsByID = m_state ? m_state->tagsByID() : QHash<QUuid, Tag>();
    const QDateTime now = m_now();
    for (const MonthGroup& group : m_groups)
        for (const DayGroup& day : group.dayGroups())
            if (dayKey(day) == key) {
                QVariantList rows;
                for (const TimeRecord& record : day.records())
                    rows.append(mainRecordRow(record, tagsByID, now, m_calendar.timeZone()));
                return rows;
            }
    return {};
}

QString HistoryController::totalText() const {
    return QStringLiteral("Total: ") + DurationFormatter::compactFormat(m_total);
}

CommandResult* HistoryController::deleteRecord(const QString& recordId) {
    auto* result = new CommandResult;
    const std::optional<QUuid> id = UuidText::parse(recordId);
    const auto found = std::find_if(m_records.cbegin(), m_records.cend(),
                                    [&](const TimeRecord& record) { return id && record.id() == *id; });
    if (!m_state || found == m_records.cend()) {
        result->complete(QStringLiteral("The record no longer exists"));
        return result;
    }
    const TimeRecord record = *found;
    QPointer<HistoryController> self(this);
    QPointer<CommandResult> target(result);
    [](QPointer<HistoryController> self, QPointer<CommandResult> target, AppState* state,
       TimeRecord record) -> QCoro::Task<> {
        const std::optional<QString> error = co_await state->softDeleteRecord(record);
        if (self && !error) {
            QList<TimeRecord> kept = self->m_records;
            kept.removeIf([&](const TimeRecord& r) { return r.id() == record.id(); });
            self->setRecords(kept);
            if (self->m_editingRecordId == UuidText::format(record.id()))
                self->setEditingRecordId(QString());
        }
        if (target)
            target->complete(error);
    }(self, target, m_state.data(), record);
    return result;
}

void HistoryController::recordUpdated(const QVariantMap& json) {
    std::optional<TimeRecord> updated;
    try {
        updated = TimeRecord::fromJson(QJsonObject::fromVariantMap(json));
    } catch (const std::exception&) {
        return;
    }
    for (TimeRecord& record : m_records) {
        if (record.id() == updated->id()) {
            record = *updated;
            recompute();
            return;
        }
    }
}

QVariantMap HistoryController::recordJson(const QString& recordId) const {
    const std::optional<QUuid> id = UuidText::parse(recordId);
    for (const TimeRecord& record : m_records)
        if (id && record.id() == *id)
            return record.toJson().toVariantMap();
    return {};
}

QVariantMap HistoryController::exportSnapshot() const {
    QVariantList records;
    for (const TimeRecord& record : m_records)
        records.append(record.toJson().toVariantMap());
    QVariantList tags;
    if (m_state)
        for (const Tag& tag : m_state->tags())
            tags.append(tag.toJson().toVariantMap());
    return {
        {QStringLiteral("id"), UuidText::format(QUuid::createUuid())},
        {QStringLiteral("records"), records},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("startDate"), m_start},
        {QStringLiteral("endDate"), m_end},
        {QStringLiteral("selectedTagIds"), m_tagFilter.selectedTagIds()},
        {QStringLiteral("showUntagged"), m_tagFilter.showUntagged()},
    };
}

QVariantMap HistoryController::requestExport() {
    const QVariantMap snapshot = exportSnapshot();
    setExportOpen(true);
    emit exportRequested(snapshot);
    return snapshot;
}

} // namespace quorva
