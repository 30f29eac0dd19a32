/*
 * Builds the sentence that names the unreadable months. Each month key is turned into a localized
 * month name, the names are joined by ICU's list formatter, and the result is set into fixed
 * English text. Where a key or the formatter fails, the raw key or a comma-separated list takes
 * its place, so a message still comes out.
 */
#include "app/state/TagRemovalMessage.h"

#include "shared/utilities/LocaleDateFormat.h"

#include <QDate>
#include <QTimeZone>

#include <unicode/listformatter.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace quorva {

namespace {

icu::Locale toIcu(const QLocale& locale) {
    // Qt names this locale "C", which is not a language code, so ICU's POSIX locale stands in for
    // it.
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toLatin1().constData());
}

} // namespace

QString TagRemovalMessage::monthName(const QString& monthKey, const QLocale& locale) {
    QList<int> numbers;
    for (const QString& part : monthKey.split(u'-')) {
        bool isNumber = false;
        const int value = part.toInt(&isNumber, 10);
        // toInt also accepts a leading plus, so without the sign test "2025-+3" would pass as
        // March.
        if (isNumber && !part.isEmpty() && !part.startsWith(u'+') && !part.startsWith(u'-'))
            numbers.append(value);
    }
    if (numbers.size() != 2)
        return monthKey;
    const QDate first(numbers[0], numbers[1], 1);
    // "2025-13" gives two numbers but no valid date, and is returned as it came.
    if (!first.isValid())
        return monthKey;
    // Noon keeps the date inside its month in every zone.
    const QDateTime instant(first, QTime(12, 0), QTimeZone::utc());
    const QString name = LocaleDateFormat::fromSkeleton(QStringLiteral("MMMMy"))
                             .pinned(locale, QTimeZone::utc())
                             .format(instant);
    return name.isEmpty() ? monthKey : name;
}

QString TagRemovalMessage::joinedAsList(const QStringList& items, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(toIcu(locale), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !formatter)
        return items.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> parts;
    parts.reserve(size_t(items.size()));
    // Both string types hold UTF-16, so the units are copied without conversion, with the length
    // given explicitly.
    for (const QString& item : items)
        parts.emplace_back(reinterpret_cast<const UChar*>(item.utf16()), int32_t(item.size()));
    icu::UnicodeString joined;
    formatter->format(parts.data(), int32_t(parts.size()), joined, status);
    if (U_FAILURE(status))
        return items.join(QStringLiteral(", "));
    // The buffer of an ICU string need not end in a zero, so the length has to be passed.
    return QString(reinterpret_cast<const QChar*>(joined.getBuffer()), joined.length());
}

std::optional<QString> TagRemovalMessage::forHiddenMonths(const QStringList& monthKeys,
                                                          const QLocale& locale) {
    if (monthKeys.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const QString& key : monthKeys)
        names.append(monthName(key, locale));
    return QStringLiteral("Tags can't be deleted or merged while ") + joinedAsList(names, locale) +
           QStringLiteral(" can't be read: hidden entries would keep a tag that no longer exists.");
}

} // namespace quorva
