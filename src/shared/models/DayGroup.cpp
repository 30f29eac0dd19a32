#include "shared/models/DayGroup.h"

#include "shared/utilities/DateFormatters.h"

#include <utility>

namespace quorva {

DayGroup::DayGroup(QDateTime date, QList<TimeRecord> records, QTimeZone timeZone)
    : m_date(std::move(date)), m_records(std::move(records)), m_timeZone(std::move(timeZone)) {}

QString DayGroup::dayLabel() const {
    // The shared day formatter keeps the zone of its first use; the label must name the day the
    // group was built for, even after the user's zone has changed.
    return DateFormatters::dayOfMonth().withTimeZone(m_timeZone).format(m_date);
}

} // namespace quorva
