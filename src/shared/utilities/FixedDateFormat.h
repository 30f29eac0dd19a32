#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace quorva {

// A machine date pattern that never follows the user's settings: Gregorian calendar, ASCII
// digits, fields and literals written exactly in pattern order, in one fixed time zone.
//
// Pattern letters: y (year, as many digits as it needs), MM (month), dd (day), HH (hour 00-23),
// mm (minute), ss (second). Every other character is a literal.
class FixedDateFormat {
public:
    FixedDateFormat(QString pattern, QTimeZone timeZone);

    const QString& pattern() const { return m_pattern; }
    const QTimeZone& timeZone() const { return m_timeZone; }

    // The same pattern in another zone.
    FixedDateFormat withTimeZone(const QTimeZone& timeZone) const;

    QString format(const QDateTime& instant) const;
    // Strict: two-letter fields need exactly two digits, the year one or more, literals must
    // match exactly and nothing may follow. Fields the pattern lacks take their first value
    // (1 January 1970, midnight).
    std::optional<QDateTime> parse(const QString& text) const;
    // The date and time the text names, read as parse reads them, before a zone is applied.
    std::optional<std::pair<QDate, QTime>> parseWallTime(QStringView text) const;

    enum class Field { year, month, day, hour, minute, second, literal };
    struct Token {
        Field field;
        QChar literal;
    };

private:
    QString m_pattern;
    QTimeZone m_timeZone;
    // The pattern split once into fields and literals.
    QList<Token> m_tokens;
};

} // namespace quorva
