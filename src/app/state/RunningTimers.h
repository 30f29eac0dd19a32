#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <utility>

#include "shared/models/TimeRecord.h"

namespace quorva {

// The timers that run, in the one order every window lists them: oldest start first, a timer started
// here appended. A timer on its way out (being stopped or deleted here, or stopped by a shortcut or
// widget action in this process) must not come back as running meanwhile: neither through an
// editor's automatic save nor through a load that read the folder before the stop was written. And
// edits typed into a running timer but not yet written reach the folder before any timer stops.
// A write that changes nothing notifies nobody. Main thread only.
class RunningTimers : public QObject {
    Q_OBJECT

public:
    explicit RunningTimers(QObject* parent = nullptr);

    const QList<TimeRecord>& list() const { return m_timers; }
    void set(const QList<TimeRecord>& timers);
    void append(const TimeRecord& timer);
    // Whether it was listed.
    bool remove(const QUuid& id);
    // Where the record was listed, if it was.
    std::optional<qsizetype> replace(const TimeRecord& record);

    // A load's generation counts up with every load begun: the stops made elsewhere that a load of
    // `generation` saw written are forgotten, the later ones still hide their timers.
    void forgetStopsBefore(qint64 generation);
    // What a load read, shown in start order, without the timers stopped elsewhere meanwhile.
    void showLoaded(QList<TimeRecord> loaded);
    // A shortcut or widget action is about to write their stops: hidden from now on.
    void stoppingElsewhere(const QList<QUuid>& ids);
    // Their stops are written: a load begun after `generation` has read them.
    void stoppedElsewhere(const QList<QUuid>& ids, qint64 generation);

    // A stop or deletion here is being written.
    void leaving(const QUuid& id) { m_leaving.insert(id); }
    void stayed(const QUuid& id) { m_leaving.remove(id); }
    // Whether an editor may write the timer now: listed, and neither leaving nor stopped elsewhere.
    bool maySave(const QUuid& id) const;

    // Edits typed but not yet written (a record editor saves a running timer's a moment after the
    // last key) are written before a timer stops, however it stops: each owner of such edits adds a
    // writer, which lives as long as its owner.
    using PendingEditsWriter = std::function<QCoro::Task<>()>;
    void addPendingEditsWriter(QObject* owner, PendingEditsWriter writer);
    // Runs every writer and waits for them.
    QCoro::Task<> writePendingEdits();

    // By start, oldest first; one started at the same moment by identifier.
    static QList<TimeRecord> inRunningOrder(QList<TimeRecord> timers);

signals:
    void changed();

private:
    QList<TimeRecord> m_timers;
    QSet<QUuid> m_leaving;
    // The generation of the load that read the stop written; before that, the largest there is.
    QHash<QUuid, qint64> m_stoppedElsewhere;
    QList<std::pair<QPointer<QObject>, PendingEditsWriter>> m_pendingEditsWriters;
};

} // namespace quorva
