#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// The windows' date styles for QML, one per kind and each the locale's own (from ICU, as the C++
// captions use): the short date as a Qt format, for fields that show and read a typed date, the
// long date and the month of a year as text; the short time as a Qt format. Months count from 1.
class DateStyles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString shortDateFormat READ shortDateFormat CONSTANT)
    // The short time of day, as the time fields show and read it and the messages write it.
    Q_PROPERTY(QString shortTimeFormat READ shortTimeFormat CONSTANT)

public:
    explicit DateStyles(QObject* parent = nullptr) : QObject(parent) {}
    explicit DateStyles(const QLocale& locale, QObject* parent = nullptr)
        : QObject(parent), m_locale(locale) {}

    QString shortDateFormat() const { return qtFormat(shortDatePattern(m_locale)); }
    QString shortTimeFormat() const;
    Q_INVOKABLE QString shortDate(int year, int month, int day) const;
    Q_INVOKABLE QString longDate(int year, int month, int day) const;
    Q_INVOKABLE QString monthOfYear(int year, int month) const;
    // The day a typed date names, as [year, month, day]; empty when no form reads it. Read in the
    // short date format, the locale's own formats, then as 2025-03-07, so that a day typed in
    // another common form is not thrown away. Numbers rather than a script date, whose time of
    // day would move it to another day in some zones.
    Q_INVOKABLE QVariantList typedDay(const QString& text) const;

    // The ICU pattern of the locale's short date.
    static QString shortDatePattern(const QLocale& locale);
    // An ICU date pattern in Qt's format letters: the year always in full unless the pattern asks
    // for two digits, weekdays as names; quoted text stays as it is.
    static QString qtFormat(const QString& icuPattern);

private:
    QLocale m_locale;
};

} // namespace quorva
