/*
 * Pairs a locale id with a time zone and answers text and calendar questions from the two: the
 * texts through IcuDateFormat, the day arithmetic through Qt.
 */
#include "shared/reports/ReportLocale.h"

#include "shared/reports/IcuDateFormat.h"

#include <QLocale>

namespace quorva {

ReportLocale::ReportLocale(QString icuLocaleId, QTimeZone timeZone)
    : m_localeId(std::move(icuLocaleId)), m_timeZone(std::move(timeZone)) {}

ReportLocale ReportLocale::system() {
    return {QLocale::system().name(), QTimeZone::systemTimeZone()};
}

QString ReportLocale::formatPattern(const QDateTime& instant, const QString& pattern) const {
    return IcuDateFormat::pattern(pattern, m_localeId, m_timeZone).format(instant);
}

QString ReportLocale::mediumDate(const QDateTime& instant) const {
    return IcuDateFormat::mediumDate(m_localeId, m_timeZone).format(instant);
}

QDate ReportLocale::localDate(const QDateTime& instant) const {
    return instant.toTimeZone(m_timeZone).date();
}

QDateTime ReportLocale::startOfDay(const QDate& day) const {
    // Gives the first moment of the day, which isn't 00:00 where a clock change skips midnight.
    return day.startOfDay(m_timeZone);
}

} // namespace quorva
