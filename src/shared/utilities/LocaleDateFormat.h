#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace quorva {

// A display style that follows the user's locale, calendar and time zone, rendered by ICU
// (QLocale has no skeleton-based styles such as "numeric date with the full year").
//
// Without a pinned locale or zone the style reads the current system locale and zone at each
// call, so a change of the user's settings reaches an existing style. Thread-safe.
class LocaleDateFormat {
public:
    enum class Style { dateTimeShort };

    // A date/time skeleton such as "yMd" (numeric date) or "MMMM" (full month name); the
    // locale picks the actual pattern.
    static LocaleDateFormat fromSkeleton(const QString& skeleton);
    static LocaleDateFormat fromStyle(Style style);

    ~LocaleDateFormat();
    LocaleDateFormat(LocaleDateFormat&&) noexcept;
    LocaleDateFormat& operator=(LocaleDateFormat&&) noexcept;

    // The same style, pinned to one locale and zone.
    LocaleDateFormat pinned(const QLocale& locale, const QTimeZone& timeZone) const;
    // The same style in one zone; the locale stays as it was (pinned or following the user).
    LocaleDateFormat withTimeZone(const QTimeZone& timeZone) const;

    QString format(const QDateTime& instant) const;

    // The ICU pattern a skeleton gives in a locale: "M/d/y" for "yMd" in US English.
    static QString bestPattern(const QString& skeleton, const QLocale& locale);
    // The same for an ICU locale identifier, which may name a calendar ("th_TH@calendar=buddhist").
    static QString bestPattern(const QString& skeleton, const QString& icuLocaleId);

private:
    struct Impl;
    explicit LocaleDateFormat(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace quorva
