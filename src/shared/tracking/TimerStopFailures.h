#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

// What a Stop All tells of the timers it could not stop, so that the user knows which ones still
// run: each by its name (its tag, else the first line of its comment, else "Untagged") with the
// time it started, and the reason.
class TimerStopFailures {
public:
    TimerStopFailures(QHash<QUuid, Tag> tagsByID, QTimeZone zone);

    void add(const TimeRecord& timer, const QString& reason);
    bool isEmpty() const { return m_lines.isEmpty(); }
    qsizetype size() const { return m_lines.size(); }
    // "Could not stop “Design” (started 23:00): End time (…) cannot be before start time (…)"; with
    // several, "2 timers could not be stopped: " and each of them in that form, after a semicolon.
    QString message() const;
    // "“Design” (started 23:00)"
    QString nameOf(const TimeRecord& timer) const;

private:
    QHash<QUuid, Tag> m_tagsByID;
    QTimeZone m_zone;
    QStringList m_lines;
};

} // namespace quorva
