#include "shared/utilities/LocaleDateFormat.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <mutex>

namespace quorva {

namespace {

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale toIcu(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toLatin1().constData());
}

icu::TimeZone* toIcu(const QTimeZone& zone) {
    const QByteArray id = zone.id();
    std::unique_ptr<icu::TimeZone> icuZone(icu::TimeZone::createTimeZone(toIcu(QString::fromLatin1(id))));
    if (*icuZone != icu::TimeZone::getUnknown())
        return icuZone.release();
    // A zone ICU does not know by name (for example a fixed offset): keep at least its offset.
    const int offsetMs = zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) * 1000;
    return new icu::SimpleTimeZone(offsetMs, toIcu(QString::fromLatin1(id)));
}

} // namespace

struct LocaleDateFormat::Impl {
    QString skeleton;
    Style style = Style::dateTimeShort;
    std::optional<QLocale> pinnedLocale;
    std::optional<QTimeZone> pinnedZone;

    mutable std::mutex mutex;
    mutable std::unique_ptr<icu::DateFormat> formatter;
    mutable QString builtForLocale;
    mutable QByteArray builtForZone;

    std::unique_ptr<icu::DateFormat> build(const icu::Locale& locale) const {
        UErrorCode status = U_ZERO_ERROR;
        if (skeleton.isEmpty()) {
            return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
                icu::DateFormat::kShort, icu::DateFormat::kShort, locale));
        }
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status))
            return nullptr;
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        if (U_FAILURE(status))
            return nullptr;
        auto result = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            return nullptr;
        return result;
    }
};

LocaleDateFormat::LocaleDateFormat(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
LocaleDateFormat::~LocaleDateFormat() = default;
LocaleDateFormat::LocaleDateFormat(LocaleDateFormat&&) noexcept = default;
LocaleDateFormat& LocaleDateFormat::operator=(LocaleDateFormat&&) noexcept = default;

LocaleDateFormat LocaleDateFormat::fromSkeleton(const QString& skeleton) {
    auto impl = std::make_unique<Impl>();
    impl->skeleton = skeleton;
    return LocaleDateFormat(std::move(impl));
}

LocaleDateFormat LocaleDateFormat::fromStyle(Style style) {
    auto impl = std::make_unique<Impl>();
    impl->style = style;
    return LocaleDateFormat(std::move(impl));
}

LocaleDateFormat LocaleDateFormat::pinned(const QLocale& locale, const QTimeZone& timeZone) const {
    auto impl = std::make_unique<Impl>();
    impl->skeleton = m_impl->skeleton;
    impl->style = m_impl->style;
    impl->pinnedLocale = locale;
    impl->pinnedZone = timeZone;
    return LocaleDateFormat(std::move(impl));
}

LocaleDateFormat LocaleDateFormat::withTimeZone(const QTimeZone& timeZone) const {
    auto impl = std::make_unique<Impl>();
    impl->skeleton = m_impl->skeleton;
    impl->style = m_impl->style;
    impl->pinnedLocale = m_impl->pinnedLocale;
    impl->pinnedZone = timeZone;
    return LocaleDateFormat(std::move(impl));
}

QString LocaleDateFormat::bestPattern(const QString& skeleton, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(toIcu(locale), status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    return U_FAILURE(status) ? QString() : fromIcu(pattern);
}

QString LocaleDateFormat::format(const QDateTime& instant) const {
    const QLocale locale = m_impl->pinnedLocale.value_or(QLocale::system());
    const QTimeZone zone = m_impl->pinnedZone.value_or(QTimeZone::systemTimeZone());
    const QString localeKey = locale.language() == QLocale::C ? QStringLiteral("C") : locale.name();

    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->formatter || m_impl->builtForLocale != localeKey) {
        m_impl->formatter = m_impl->build(toIcu(locale));
        m_impl->builtForLocale = localeKey;
        m_impl->builtForZone.clear();
    }
    if (!m_impl->formatter)
        return QString();
    if (m_impl->builtForZone != zone.id() || m_impl->builtForZone.isEmpty()) {
        m_impl->formatter->adoptTimeZone(toIcu(zone));
        m_impl->builtForZone = zone.id();
    }
    icu::UnicodeString out;
    m_impl->formatter->format(static_cast<UDate>(instant.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

} // namespace quorva
