#include "shared/models/TimeRecordError.h"

#include "shared/utilities/LocaleDateFormat.h"

namespace quorva {

namespace {

QString compose(const LocaleDateFormat& format, const QDateTime& start, const QDateTime& end) {
    return QStringLiteral("End time (") + format.format(end) +
           QStringLiteral(") cannot be before start time (") + format.format(start) + u')';
}

} // namespace

QString TimeRecordError::message() const {
    // Errors are rare; a formatter per message costs less than a shared one that must follow
    // the user's settings anyway.
    return compose(LocaleDateFormat::fromStyle(LocaleDateFormat::Style::dateTimeShort), m_startTime,
                   m_endTime);
}

QString TimeRecordError::message(const QLocale& locale, const QTimeZone& timeZone) const {
    return compose(
        LocaleDateFormat::fromStyle(LocaleDateFormat::Style::dateTimeShort).pinned(locale, timeZone),
        m_startTime, m_endTime);
}

} // namespace quorva
