/*
 * Checks measured text widths and the cutting of text to a given width. The HarfBuzz tests use the
 * fonts installed on the machine and fail where Nimbus Sans is absent; the fitter test uses the
 * fake measurer and needs no font.
 */
#include "shared/reports/HarfBuzzTextMeasurer.h"
#include "shared/reports/ReportTextFitter.h"

#include "ReportTestSupport.h"

#include <gtest/gtest.h>

using namespace quorva;
using namespace quorva::testing;

TEST(HarfBuzzTextMeasurer, FindsFacesWithHelveticaMetrics) {
    const HarfBuzzTextMeasurer& measurer = HarfBuzzTextMeasurer::shared();
    // URW's Nimbus Sans is metric-compatible with Helvetica (the fonts-urw-base35 package).
    EXPECT_EQ(measurer.familyName(TextMeasurer::Weight::Regular), "Nimbus Sans");
    EXPECT_EQ(measurer.familyName(TextMeasurer::Weight::Bold), "Nimbus Sans");
    EXPECT_NE(measurer.fontFile(TextMeasurer::Weight::Regular),
              measurer.fontFile(TextMeasurer::Weight::Bold));
    // Helvetica's advance widths, in thousandths of the size.
    const struct {
        const char* glyph;
        TextMeasurer::Weight weight;
        double advance;
    } rows[] = {{"H", TextMeasurer::Weight::Regular, 722}, {"e", TextMeasurer::Weight::Regular, 556},
                {"l", TextMeasurer::Weight::Regular, 222}, {"o", TextMeasurer::Weight::Regular, 556},
                {"l", TextMeasurer::Weight::Bold, 278},    {"o", TextMeasurer::Weight::Bold, 611}};
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(measurer.advance(row.glyph, 1000, row.weight), row.advance) << row.glyph;
    // Widths are rounded up to whole points: the regular advances add up to 22.78, the bold ones
    // to 24.45, which rounding to nearest would make 24.
    EXPECT_EQ(measurer.width("Hello", 10), 23);
    EXPECT_EQ(measurer.width("Hello", 10, TextMeasurer::Weight::Bold), 25);
    EXPECT_EQ(measurer.width("", 12), 0);
}

TEST(HarfBuzzTextMeasurer, KerningNarrowsPairs) {
    const HarfBuzzTextMeasurer& measurer = HarfBuzzTextMeasurer::shared();
    EXPECT_LT(measurer.advance("AV", 100), measurer.advance("A", 100) + measurer.advance("V", 100));
}

TEST(ReportTextFitter, TruncatesWholeCharactersWithBinarySearch) {
    const FakeTextMeasurer measurer;
    const ReportTextFitter fitter(measurer);
    EXPECT_EQ(fitter.truncate("", 10, 10), "");
    EXPECT_EQ(fitter.truncate("abcd", 20, 10), "abcd");
    // The dots count towards the width: three letters and three dots at 5 points each fill the 30
    // exactly. With room for 16, the dots alone remain.
    EXPECT_EQ(fitter.truncate("abcdefgh", 30, 10), "abc...");
    EXPECT_EQ(fitter.truncate("abcdefgh", 16, 10), "...");
    // A flag is one character of four code units: it is kept or dropped whole.
    const QString flags =
        QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7xyz");
    // One flag and the dots take 20 points; the second flag would make it 25, over the 24 allowed.
    EXPECT_EQ(fitter.truncate(flags, 24, 10), flags.left(4) + "...");
}
