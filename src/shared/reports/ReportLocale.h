#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace quorva {

// The user's settings that report texts follow: an ICU locale identifier, which may name a calendar
// and a numbering system ("th_TH@calendar=buddhist", "ar_EG"), and a time zone. Injected so that
// tests do not depend on the machine.
class ReportLocale {
public:
    ReportLocale(QString icuLocaleId, QTimeZone timeZone);
    // The machine's current locale and time zone.
    static ReportLocale system();

    const QString& icuLocaleId() const { return m_localeId; }
    const QTimeZone& timeZone() const { return m_timeZone; }

    // Display texts: the user's language, calendar and digits. Each call builds its formatter; use
    // IcuDateFormat directly for many instants.
    QString formatPattern(const QDateTime& instant, const QString& pattern) const;
    QString mediumDate(const QDateTime& instant) const;

    // The calendar day an instant falls on, and where that day starts, in the user's time zone.
    QDate localDate(const QDateTime& instant) const;
    QDateTime startOfDay(const QDate& day) const;

private:
    QString m_localeId;
    QTimeZone m_timeZone;
};

} // namespace quorva
