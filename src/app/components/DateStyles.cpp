/*
 * Writes and reads calendar days in the style of one locale, fixed when the object is constructed.
 * Output goes from a year, month and day through a DateFormatters style to text. Input tries
 * several formats in turn, beginning with the ICU short date pattern that qtFormat has rewritten
 * in Qt's letters, so a field can read back what it shows.
 */
#include "DateStyles.h"

#include "shared/utilities/DateFormatters.h"

#include <QDate>
#include <QTimeZone>

#include <algorithm>

namespace quorva {

namespace {

// The day's start and the formatter both use UTC; with two different zones the text could name the
// day before or after. An impossible day such as 31 February gives an empty string.
QString formatDay(const LocaleDateFormat& style, const QLocale& locale, QDate day) {
    if (!day.isValid())
        return {};
    return style.pinned(locale, QTimeZone::utc()).format(day.startOfDay(QTimeZone::utc()));
}

} // namespace

QString DateStyles::shortTimeFormat() const {
    return DateFormatters::shortTimeFormat(m_locale);
}

QString DateStyles::shortDate(int year, int month, int day) const {
    return formatDay(DateFormatters::shortDate(), m_locale, QDate(year, month, day));
}

QString DateStyles::longDate(int year, int month, int day) const {
    return formatDay(DateFormatters::longDate(), m_locale, QDate(year, month, day));
}

QString DateStyles::monthOfYear(int year, int month) const {
    // The first of the month merely completes the date.
    return formatDay(DateFormatters::monthOfYear(), m_locale, QDate(year, month, 1));
}

QVariantList DateStyles::typedDay(const QString& text) const {
    const QString trimmed = text.trimmed();
    // The first format that gives a valid day wins, so an ambiguous text such as 03/04/2025
    // follows the order of day and month in the locale's short date.
    QDate day = m_locale.toDate(trimmed, shortDateFormat());
    for (const QLocale::FormatType format :
         {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
        if (!day.isValid())
            day = m_locale.toDate(trimmed, format);
    }
    if (!day.isValid())
        day = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return {};
    return {day.year(), day.month(), day.day()};
}

QString DateStyles::shortDatePattern(const QLocale& locale) {
    return LocaleDateFormat::bestPattern(QString::fromUtf16(DateFormatters::shortDateSkeleton), locale);
}

// Works through runs of the same letter, since the length of a run selects the form: "d MMM y"
// becomes "d MMM yyyy". Separators are copied as they stand.
QString DateStyles::qtFormat(const QString& icuPattern) {
    QString result;
    for (qsizetype i = 0; i < icuPattern.size();) {
        const QChar c = icuPattern[i];
        if (c == u'\'') {
            // Quoted text, '' for a quote: the same in both.
            const qsizetype end = icuPattern.indexOf(u'\'', i + 1);
            // A quote that is never closed takes the rest of the pattern.
            const qsizetype stop = end < 0 ? icuPattern.size() : end + 1;
            result += icuPattern.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype run = 1;
        while (i + run < icuPattern.size() && icuPattern[i + run] == c)
            ++run;
        i += run;
        switch (c.unicode()) {
        case u'y':
        case u'u':
            // Qt has no one-letter year, so a single y must be widened to yyyy.
            result += run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case u'M':
        case u'L':
            // Qt's longest month form has four letters; in a run of five the last M would be read
            // as a field of its own.
            result += QString(std::min<qsizetype>(run, 4), u'M');
            break;
        case u'd':
            result += QString(std::min<qsizetype>(run, 2), u'd');
            break;
        case u'E':
        case u'c':
            result += run <= 3 ? QStringLiteral("ddd") : QStringLiteral("dddd");
            break;
        default:
            if (c.isLetter())
                break; // a field Qt has no letter for (an era): left out
            result += QString(run, c);
        }
    }
    return result;
}

} // namespace quorva
