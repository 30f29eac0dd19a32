#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorva {

// The date text of our JSON files: RFC 3339 internet date-time in UTC with whole seconds and the
// suffix Z, for example 2025-03-07T13:05:09Z.
class Iso8601Date {
public:
    // Drops the fraction of a second (rounds toward the earlier second).
    static QString format(const QDateTime& instant);
    // Reads the same form; a numeric offset (+01:00) instead of Z is also understood. A fraction
    // of a second, a missing offset or any other form is rejected.
    static std::optional<QDateTime> parse(const QString& text);
};

} // namespace quorva
