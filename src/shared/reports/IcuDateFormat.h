#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <memory>

namespace quorva {

// One ICU date format, built once and used for many instants (building one is far dearer than
// formatting). Not safe for concurrent use: make one per thread or per call.
class IcuDateFormat {
public:
    // A pattern in the user's locale; the ICU locale identifier may name a calendar and digits.
    static IcuDateFormat pattern(const QString& pattern, const QString& icuLocaleId, const QTimeZone& zone);
    // The locale's medium date style, without time ("Mar 7, 2025").
    static IcuDateFormat mediumDate(const QString& icuLocaleId, const QTimeZone& zone);
    // A pattern for texts that programs read back: POSIX names, proleptic Gregorian calendar,
    // ASCII digits; only the time zone is the user's.
    static IcuDateFormat machine(const QString& pattern, const QTimeZone& zone);

    ~IcuDateFormat();
    IcuDateFormat(IcuDateFormat&&) noexcept;
    IcuDateFormat& operator=(IcuDateFormat&&) noexcept;

    // Empty when the pattern or locale could not be built.
    QString format(const QDateTime& instant) const;

private:
    struct Impl;
    explicit IcuDateFormat(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace quorva
