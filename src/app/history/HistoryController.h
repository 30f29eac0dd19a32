#pragma once

#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "HistoryCalendar.h"
#include "HistoryRules.h"
#include "TagFilterController.h"
#include "app/state/AppState.h"
#include "app/state/CommandResult.h"
#include "shared/models/MonthGroup.h"
#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

// What the history shows and when it reloads: the range (initially the current month), the
// records loaded for it, the tag filter, the record being edited and an open export. It reloads
// whenever the range, the state's applied loads, today's records or the storage warnings change,
// never while an editor or the export is open (closing them reloads once), and drops the result
// of any load that a newer one superseded.
class HistoryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorva::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QDateTime startDate READ startDate WRITE setStartDate NOTIFY rangeChanged)
    Q_PROPERTY(QDateTime endDate READ endDate WRITE setEndDate NOTIFY rangeChanged)
    Q_PROPERTY(QString rangeCaption READ rangeCaption NOTIFY rangeChanged)
    Q_PROPERTY(quorva::TagFilterController* tagFilter READ tagFilter CONSTANT)
    // One entry per month, newest first: id, label, days (key, label, and the height of the day's
    // records). The rows of a day's records come from dayRows when the day is built.
    Q_PROPERTY(QVariantList monthGroups READ monthGroups NOTIFY recordsChanged)
    Q_PROPERTY(bool showPeriod READ showPeriod NOTIFY recordsChanged)
    Q_PROPERTY(bool showDay READ showDay NOTIFY recordsChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY recordsChanged)
    Q_PROPERTY(bool hasRecords READ hasRecords NOTIFY recordsChanged)
    Q_PROPERTY(QString editingRecordId READ editingRecordId WRITE setEditingRecordId NOTIFY pausedChanged)
    Q_PROPERTY(bool exportOpen READ exportOpen WRITE setExportOpen NOTIFY pausedChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    // Raised whenever what a day's rows (dayRows) show may have changed: a record edited, deleted
    // or brought back, its images, a reload, the filter, a tag renamed or recoloured. The month
    // groups can stay equal through such a change, so views read their days' rows again on it.
    Q_PROPERTY(int rowsRevision READ rowsRevision NOTIFY rowsRevisionChanged)

public:
    using Now = std::function<QDateTime()>;

    explicit HistoryController(QObject* parent = nullptr);
    HistoryController(HistoryCalendar calendar, Now now, QObject* parent = nullptr);

    AppState* appState() const { return m_state; }
    void setAppState(AppState* state);
    QDateTime startDate() const { return m_start; }
    QDateTime endDate() const { return m_end; }
    // A start after the end moves the end to the end of the start's day, and an end before the
    // start moves the start to the start of the end's day: the range is never reversed.
    void setStartDate(const QDateTime& start);
    void setEndDate(const QDateTime& end);
    Q_INVOKABLE void setRange(const QDateTime& start, const QDateTime& end);
    QString rangeCaption() const;
    TagFilterController* tagFilter() { return &m_tagFilter; }

    const QList<TimeRecord>& records() const { return m_records; }
    void setRecords(const QList<TimeRecord>& records);
    const QList<TimeRecord>& filteredRecords() const { return m_filtered; }
    QVariantList monthGroups() const;
    // The rows of one day's records (as the records grid reads them), by the day's key.
    Q_INVOKABLE QVariantList dayRows(const QString& dayKey) const;
    HistoryVisibility visibility() const { return m_visibility; }
    bool showPeriod() const { return m_visibility.showPeriod; }
    bool showDay() const { return m_visibility.showDay; }
    QString totalText() const;
    bool hasRecords() const { return !m_filtered.isEmpty(); }

    QString editingRecordId() const { return m_editingRecordId; }
    void setEditingRecordId(const QString& id);
    bool exportOpen() const { return m_exportOpen; }
    void setExportOpen(bool open);
    bool paused() const { return !m_editingRecordId.isEmpty() || m_exportOpen; }
    int rowsRevision() const { return m_rowsRevision; }

    // Loads the range now (the refresh action), even while paused.
    Q_INVOKABLE void reload();
    // Soft-deletes a record; when that works it leaves the list and its editor closes.
    Q_INVOKABLE quorva::CommandResult* deleteRecord(const QString& recordId);
    // An editor saved a record: its copy in the list is replaced.
    Q_INVOKABLE void recordUpdated(const QVariantMap& record);
    // The newest copy of a loaded record (its JSON); empty when it is not loaded.
    Q_INVOKABLE QVariantMap recordJson(const QString& recordId) const;
    // The share button: freezes the history as it is now (exportSnapshot), marks the export open
    // so that nothing reloads under it, and announces it with exportRequested.
    Q_INVOKABLE QVariantMap requestExport();
    // What the report and export sheet is given: a new id, the loaded records before filtering
    // (JSON), all tags, the range and the tag filter's choice.
    QVariantMap exportSnapshot() const;

    // How many loads were started and how many results were applied (for tests and benchmarks).
    int loadsStarted() const { return m_generation; }

signals:
    void appStateChanged();
    void rangeChanged();
    void recordsChanged();
    void pausedChanged();
    void rowsRevisionChanged();
    void loaded();
    void exportRequested(const QVariantMap& snapshot);

private:
    void scheduleReload();
    void recompute();
    static QString dayKey(const DayGroup& day);

    HistoryCalendar m_calendar;
    Now m_now;
    QPointer<AppState> m_state;
    QList<QMetaObject::Connection> m_stateConnections;
    QDateTime m_start;
    QDateTime m_end;
    TagFilterController m_tagFilter;
    QList<TimeRecord> m_records;
    QList<TimeRecord> m_filtered;
    QList<MonthGroup> m_groups;
    mutable QVariantList m_monthsCache;
    HistoryVisibility m_visibility;
    double m_total = 0;
    QString m_editingRecordId;
    bool m_exportOpen = false;
    QTimer m_reloadTimer;
    int m_generation = 0;
    int m_rowsRevision = 0;
    // The state's first load was under way at a reload: the history is read once it has been
    // published and drawn.
    bool m_awaitingFirstLoad = false;
    bool m_awaitingViews = false;
};

} // namespace quorva
