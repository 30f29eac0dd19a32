/*
 * Checks that DateStyles turns a locale's date patterns into Qt formats, writes days and months
 * with them, and reads typed days back. The pattern test calls the static conversion directly,
 * while the others build styles for fixed locales, so the machine's own locale does not decide
 * their expected texts. Days cross the interface as plain year, month and day numbers.
 */
#include <QLocale>

#include <gtest/gtest.h>

#include "app/components/DateStyles.h"

namespace quorva {
namespace {

// A lone "y" means the full year in ICU but is no year field in Qt, hence "yyyy"; "yy" and "yyyy"
// stay as they are. Weekday "EEEE" becomes "dddd", and quoted literals pass through untouched. The
// era "G" has no counterpart and is dropped, which leaves the space that followed it.
TEST(DateStyles, IcuPatternsBecomeQtFormats) {
    const struct {
        const char* icu;
        const char* qt;
    } patterns[] = {
        {"M/d/y", "M/d/yyyy"},
        {"dd/MM/y", "dd/MM/yyyy"},
        {"d.M.y", "d.M.yyyy"},
        {"y-MM-dd", "yyyy-MM-dd"},
        {"M/d/yy", "M/d/yy"},
        {"yyyy/M/d", "yyyy/M/d"},
        {"d. MMMM y", "d. MMMM yyyy"},
        {"EEEE, d MMMM y", "dddd, d MMMM yyyy"},
        {"y'年'M'月'd'日'", "yyyy'年'M'月'd'日'"},
        {"d 'de' MMMM 'de' y", "d 'de' MMMM 'de' yyyy"},
        {"G y-MM-dd", " yyyy-MM-dd"},
    };
    for (const auto& pattern : patterns)
        EXPECT_EQ(DateStyles::qtFormat(QString::fromUtf8(pattern.icu)), QString::fromUtf8(pattern.qt))
            << pattern.icu;
}

// One style per kind in each locale, the short date reading back what it writes.
TEST(DateStyles, OneStylePerKindFromTheLocale) {
    const struct {
        QLocale locale;
        const char* shortDate;
        const char* longDate;
        const char* month;
    } locales[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/1/2026", "Tuesday, December 1, 2026",
         "December 2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "01/12/2026", "Tuesday, 1 December 2026",
         "December 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "1.12.2026", "Dienstag, 1. Dezember 2026",
         "Dezember 2026"},
    };
    for (const auto& example : locales) {
        SCOPED_TRACE(example.locale.name().toStdString());
        const DateStyles styles(example.locale);
        EXPECT_EQ(styles.shortDate(2026, 12, 1), QString::fromUtf8(example.shortDate));
        EXPECT_EQ(styles.longDate(2026, 12, 1), QString::fromUtf8(example.longDate));
        EXPECT_EQ(styles.monthOfYear(2026, 12), QString::fromUtf8(example.month));
        const QString format = styles.shortDateFormat();
        // The format is handed to QLocale itself, so it has to be valid Qt syntax and agree with
        // the text that shortDate gives, both for writing and for reading.
        EXPECT_EQ(example.locale.toString(QDate(2026, 12, 1), format), styles.shortDate(2026, 12, 1));
        EXPECT_EQ(example.locale.toDate(styles.shortDate(2026, 12, 1), format), QDate(2026, 12, 1));
    }
    // A day that does not exist gives an empty text rather than rolling over into March.
    EXPECT_EQ(DateStyles().shortDate(2026, 2, 30), QString()) << "no such day";
}

// A typed day is read in the locale's short date and the other common forms, and handed back as
// numbers; text that names no day gives nothing.
TEST(DateStyles, TypedDaysAreReadInTheirCommonForms) {
    const DateStyles american(QLocale(QLocale::English, QLocale::UnitedStates));
    const DateStyles german(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        // A reference, so the styles above must be declared before this table and outlive it.
        const DateStyles& styles;
        const char* typed;
        // Year, month, day, whatever the typed order: American "3/5/2025" and German "5.3.2025"
        // are both 5 March. An empty list means that no day was recognised.
        QVariantList day;
    } cases[] = {
        {american, "3/5/2025", {2025, 3, 5}},
        {american, " 3/5/2025 ", {2025, 3, 5}},
        {american, "2025-03-05", {2025, 3, 5}},
        {american, "Wednesday, March 5, 2025", {2025, 3, 5}},
        {german, "5.3.2025", {2025, 3, 5}},
        {german, "2025-03-05", {2025, 3, 5}},
        {american, "2/30/2025", {}},
        {american, "garbage", {}},
        {american, "", {}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(example.styles.typedDay(QString::fromUtf8(example.typed)), example.day) << example.typed;
}

} // namespace
} // namespace quorva
