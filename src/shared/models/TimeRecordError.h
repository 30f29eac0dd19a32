#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace quorva {

// The error of the time-range rule: a stopped record must end after it starts.
class TimeRecordError {
public:
    enum class Kind { endTimeBeforeStartTime };

    static TimeRecordError endTimeBeforeStartTime(const QDateTime& startTime, const QDateTime& endTime) {
        return TimeRecordError(Kind::endTimeBeforeStartTime, startTime, endTime);
    }

    Kind kind() const { return m_kind; }
    const QDateTime& startTime() const { return m_startTime; }
    const QDateTime& endTime() const { return m_endTime; }

    // "End time (<end>) cannot be before start time (<start>)", both in the locale's short date
    // and short time style, in the user's current locale and zone unless given.
    QString message() const;
    QString message(const QLocale& locale, const QTimeZone& timeZone) const;

private:
    TimeRecordError(Kind kind, QDateTime startTime, QDateTime endTime)
        : m_kind(kind), m_startTime(std::move(startTime)), m_endTime(std::move(endTime)) {}

    Kind m_kind;
    QDateTime m_startTime;
    QDateTime m_endTime;
};

} // namespace quorva
