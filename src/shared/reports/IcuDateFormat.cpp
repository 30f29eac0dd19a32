/*
 * Formats instants through an ICU date format kept behind Impl, which keeps ICU's types out of the
 * header. The factories differ in where the pattern, locale and calendar come from, and on success
 * they hand the format its time zone through withZone. Where ICU cannot build a format, the
 * factory still returns an object, but with a null format inside, and format() then gives an empty
 * string.
 */
#include "shared/reports/IcuDateFormat.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

namespace quorva {

struct IcuDateFormat::Impl {
    std::unique_ptr<icu::DateFormat> format;
};

namespace {

icu::UnicodeString toIcu(const QString& text) {
    // Both sides hold UTF-16, so the units are copied without conversion.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    // ICU's buffer need not end in a null, so the length has to be passed.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

// ICU knows the IANA names QTimeZone uses; Qt's offset zones ("UTC+01:00") are ICU's "GMT+01:00".
icu::TimeZone* icuZone(const QTimeZone& zone) {
    QByteArray id = zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId();
    std::unique_ptr<icu::TimeZone> icu(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
    // For an unknown name ICU returns a zone that behaves as GMT, not null. Without this
    // comparison such times would silently come out in GMT.
    if (*icu != icu::TimeZone::getUnknown())
        return icu.release();
    if (id.startsWith("UTC"))
        id.replace(0, 3, "GMT");
    icu.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
    if (*icu != icu::TimeZone::getUnknown())
        return icu.release();
    // As a last resort the zone becomes a fixed offset, the one in force now, so daylight saving
    // changes are not followed. ICU wants milliseconds: +01:00 is 3600 seconds, passed as 3600000.
    const int seconds = zone.isValid() ? zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) : 0;
    return new icu::SimpleTimeZone(seconds * 1000, icu::UnicodeString::fromUTF8(id.constData()));
}

std::unique_ptr<icu::DateFormat> withZone(std::unique_ptr<icu::DateFormat> format, const QTimeZone& zone) {
    // The format takes ownership of the raw pointer from icuZone. A null format passes through
    // unchanged, as mediumDate may hand one in.
    if (format)
        format->adoptTimeZone(icuZone(zone));
    return format;
}

} // namespace

IcuDateFormat::IcuDateFormat(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
IcuDateFormat::~IcuDateFormat() = default;
IcuDateFormat::IcuDateFormat(IcuDateFormat&&) noexcept = default;
IcuDateFormat& IcuDateFormat::operator=(IcuDateFormat&&) noexcept = default;

IcuDateFormat IcuDateFormat::pattern(const QString& pattern, const QString& icuLocaleId,
                                     const QTimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(
        toIcu(pattern), icu::Locale(icuLocaleId.toUtf8().constData()), status);
    if (U_FAILURE(status))
        return IcuDateFormat(std::make_unique<Impl>());
    return IcuDateFormat(std::make_unique<Impl>(Impl{withZone(std::move(format), zone)}));
}

IcuDateFormat IcuDateFormat::mediumDate(const QString& icuLocaleId, const QTimeZone& zone) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(
        icu::DateFormat::kMedium, icu::Locale(icuLocaleId.toUtf8().constData())));
    return IcuDateFormat(std::make_unique<Impl>(Impl{withZone(std::move(format), zone)}));
}

IcuDateFormat IcuDateFormat::machine(const QString& pattern, const QTimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale posix("en_US_POSIX@calendar=gregorian;numbers=latn");
    auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), posix, status);
    auto gregorian = std::make_unique<icu::GregorianCalendar>(posix, status);
    // ICU calls leave a failed status as it is, so one check covers both constructions.
    if (U_FAILURE(status))
        return IcuDateFormat(std::make_unique<Impl>());
    // Proleptic, as other programs read dates.
    gregorian->setGregorianChange(U_DATE_MIN, status);
    if (U_FAILURE(status))
        return IcuDateFormat(std::make_unique<Impl>());
    // The calendar carries the time zone, so it must be adopted before withZone runs; the other
    // way round would discard the user's zone.
    format->adoptCalendar(gregorian.release());
    return IcuDateFormat(std::make_unique<Impl>(Impl{withZone(std::move(format), zone)}));
}

QString IcuDateFormat::format(const QDateTime& instant) const {
    // m_impl is null once the object has been moved from.
    if (!m_impl || !m_impl->format || !instant.isValid())
        return {};
    icu::UnicodeString text;
    // ICU also counts milliseconds since 1970 in UTC, so the number passes straight over. The zone
    // shown is the format's, whatever zone the QDateTime carries.
    m_impl->format->format(static_cast<UDate>(instant.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace quorva
