/*
 * Builds the sentence shown when a stopped record fails the time-range rule, with both instants
 * written in the same locale and zone so that a reader can compare them.
 */
#include "shared/models/TimeRecordError.h"

#include "shared/utilities/DateFormatters.h"

namespace quorva {

namespace {

// In the windows' own styles: their short date and their short time.
QString written(const QDateTime& instant, const QLocale& locale, const QTimeZone& zone) {
    return DateFormatters::shortDate().pinned(locale, zone).format(instant) + QStringLiteral(", ") +
           DateFormatters::shortTime(instant, locale, zone);
}

} // namespace

QString TimeRecordError::message() const {
    return message(QLocale::system(), QTimeZone::systemTimeZone());
}

QString TimeRecordError::message(const QLocale& locale, const QTimeZone& timeZone) const {
    // The end comes first in the sentence, the reverse of the order the factory takes.
    return QStringLiteral("End time (") + written(m_endTime, locale, timeZone) +
           QStringLiteral(") cannot be before start time (") + written(m_startTime, locale, timeZone) + u')';
}

} // namespace quorva
