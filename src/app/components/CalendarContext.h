#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace quorva {

// The user's calendar as ICU sees it for a zone and a locale: where weeks start and how many days
// of a new year's first week must fall in that year (1 in the US, 4 under ISO 8601).
struct CalendarSettings {
    QTimeZone timeZone;
    QLocale locale;
    Qt::DayOfWeek firstWeekday = Qt::Monday;
    int minimalDaysInFirstWeek = 4;

    static CalendarSettings fromIcu(const QTimeZone& timeZone, const QLocale& locale);
    // The system's zone and the default locale (the system's, unless the program chose another).
    static CalendarSettings system();

    // Week number and its year, counted with these settings (31 Dec 2024 is week 1 of 2025 under
    // ISO rules).
    int weekOfYear(QDate date) const;
    int yearForWeekOfYear(QDate date) const;
    // The first day of the week that holds `date`.
    QDate startOfWeek(QDate date) const;
    // The locale for Qt Quick's MonthGrid and DayOfWeekRow, which take their first weekday from
    // it: the user's own, unless Qt's data starts its weeks on another day than ICU's. The C locale
    // is the one: read as POSIX US English, as its dates are written, it starts on Sunday, where
    // Qt starts it on Monday.
    QLocale gridLocale() const;
};

// CalendarSettings for QML, as the `CalendarContext` singleton:
//   CalendarContext.firstWeekday            Qt.Monday ... Qt.Sunday
//   CalendarContext.minimalDaysInFirstWeek
//   CalendarContext.localeName / timeZoneId / locale
//   CalendarContext.gridLocale              for MonthGrid and DayOfWeekRow
//   CalendarContext.weekOfYear(date), CalendarContext.startOfWeek(date)
// Tests fix the settings (setOverride) before the first view is created.
class CalendarContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString timeZoneId READ timeZoneId CONSTANT)
    Q_PROPERTY(QString localeName READ localeName CONSTANT)
    Q_PROPERTY(QLocale locale READ locale CONSTANT)
    Q_PROPERTY(QLocale gridLocale READ gridLocale CONSTANT)
    Q_PROPERTY(int firstWeekday READ firstWeekday CONSTANT)
    Q_PROPERTY(int minimalDaysInFirstWeek READ minimalDaysInFirstWeek CONSTANT)

public:
    explicit CalendarContext(CalendarSettings settings, QObject* parent = nullptr);

    static void setOverride(std::optional<CalendarSettings> settings);
    static CalendarSettings current();
    static CalendarContext* create(QQmlEngine*, QJSEngine*);

    const CalendarSettings& settings() const { return m_settings; }
    QString timeZoneId() const { return QString::fromUtf8(m_settings.timeZone.id()); }
    QString localeName() const { return m_settings.locale.name(); }
    QLocale locale() const { return m_settings.locale; }
    QLocale gridLocale() const { return m_settings.gridLocale(); }
    int firstWeekday() const { return m_settings.firstWeekday; }
    int minimalDaysInFirstWeek() const { return m_settings.minimalDaysInFirstWeek; }

    Q_INVOKABLE int weekOfYear(QDate date) const { return m_settings.weekOfYear(date); }
    Q_INVOKABLE QDate startOfWeek(QDate date) const { return m_settings.startOfWeek(date); }

private:
    CalendarSettings m_settings;
};

} // namespace quorva
