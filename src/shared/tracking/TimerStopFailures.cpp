/*
 * Turns failed stops into one message for the user. add() builds a finished line through nameOf()
 * and stores only that text, so message() just picks or joins lines. Tag names and the zone stay
 * as given at construction.
 */
#include "shared/tracking/TimerStopFailures.h"

#include "shared/utilities/DateFormatters.h"

namespace quorva {

TimerStopFailures::TimerStopFailures(QHash<QUuid, Tag> tagsByID, QTimeZone zone)
    : m_tagsByID(std::move(tagsByID)), m_zone(std::move(zone)) {}

QString TimerStopFailures::nameOf(const TimeRecord& timer) const {
    QString name = QStringLiteral("Untagged");
    const std::optional<QUuid> tagId = timer.tagId();
    // An id missing from the hash ends at cend(), just like no id at all, so such a timer falls
    // back to its comment.
    if (const auto tag = tagId ? m_tagsByID.constFind(*tagId) : m_tagsByID.cend(); tag != m_tagsByID.cend())
        name = tag->name();
    else if (const QString comment = timer.comment().value_or(QString()).section(u'\n', 0, 0).trimmed();
             !comment.isEmpty())
        name = comment;
    // The shared format holds the system zone, so a copy in m_zone writes the time.
    return u'“' + name + QStringLiteral("” (started ") +
           DateFormatters::time24h().withTimeZone(m_zone).format(timer.startTime()) + u')';
}

void TimerStopFailures::add(const TimeRecord& timer, const QString& reason) {
    m_lines.append(nameOf(timer) + QStringLiteral(": ") + reason);
}

QString TimerStopFailures::message() const {
    if (m_lines.size() == 1)
        return QStringLiteral("Could not stop ") + m_lines.first();
    return QString::number(m_lines.size()) + QStringLiteral(" timers could not be stopped: ") +
           m_lines.join(QStringLiteral("; "));
}

} // namespace quorva
