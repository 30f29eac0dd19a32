/*
 * Checks how ColorHex reads colour texts and which text colour it sets against them. Two tables of
 * texts and expected results drive the parameterised tests, so a new case is one more row; a last
 * test pins the muted brand orange to fixed channel values. Text that cannot be read as a colour
 * is expected to give opaque black, and white as its contrasting colour.
 */
#include <QColor>

#include <gtest/gtest.h>

#include "app/components/ColorHex.h"

namespace quorva {
namespace {

struct HexCase {
    const char* text;
    QColor expected;
};

class ColorFromHex : public testing::TestWithParam<HexCase> {};

TEST_P(ColorFromHex, GivesTheColourOrOpaqueBlack) {
    const QColor color = ColorHex::color(QString::fromUtf8(GetParam().text));
    // The packed 8-bit ARGB values are compared, so alpha counts too; the three-argument colours
    // in the table have alpha 255.
    EXPECT_EQ(color.rgba(), GetParam().expected.rgba())
        << GetParam().text << " gave " << qPrintable(color.name(QColor::HexArgb));
}

// Three digits are doubled, six are RRGGBB and eight are AARRGGBB, so "#80FF0000" is red with
// alpha 128. In "#12GG56" the length of six picks RRGGBB but reading stops at 0x12, which lands in
// blue. "0xF" has length three and value F, so blue becomes 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorFromHex,
    testing::Values(HexCase{"#1E90FF", QColor(0x1E, 0x90, 0xFF)}, HexCase{"1E90FF", QColor(0x1E, 0x90, 0xFF)},
                    HexCase{"#1E90FF\n", QColor(0x1E, 0x90, 0xFF)},
                    HexCase{"  #1e90ff ", QColor(0x1E, 0x90, 0xFF)}, HexCase{"#FFF", QColor(255, 255, 255)},
                    HexCase{"#F00", QColor(255, 0, 0)}, HexCase{"#80FF0000", QColor(255, 0, 0, 128)},
                    HexCase{"", QColor(0, 0, 0)}, HexCase{"#", QColor(0, 0, 0)},
                    HexCase{"#12345", QColor(0, 0, 0)}, HexCase{"#1234567", QColor(0, 0, 0)},
                    HexCase{"GGGGGG", QColor(0, 0, 0)},
                    // Digits are read up to the first non-digit; the length still decides the layout.
                    HexCase{"#12GG56", QColor(0, 0, 0x12)},
                    // "0x" is a prefix to the reader but counts towards the length.
                    HexCase{"0x12AB", QColor(0, 0x12, 0xAB)}, HexCase{"0xF", QColor(0, 0, 255)}));

struct ContrastCase {
    const char* text;
    Qt::GlobalColor expected;
};

class ContrastingText : public testing::TestWithParam<ContrastCase> {};

TEST_P(ContrastingText, IsBlackOnLightAndWhiteOnDarkOrOdd) {
    EXPECT_EQ(ColorHex::contrastingTextColor(QString::fromUtf8(GetParam().text)), QColor(GetParam().expected))
        << GetParam().text;
}

// "#7F7F7F" is 127/255, about 0.498, and falls just below the threshold that "#808080" passes.
// "#FFFFFFFF" gets white although it is a light colour: eight digits count as odd here.
INSTANTIATE_TEST_SUITE_P(Texts, ContrastingText,
                         testing::Values(ContrastCase{"#FFFFFF", Qt::black}, ContrastCase{"#FFF", Qt::black},
                                         ContrastCase{"#000000", Qt::white},
                                         ContrastCase{"#FFFFFFFF", Qt::white},
                                         ContrastCase{"GGGGGG", Qt::white},
                                         ContrastCase{"#FFFF00", Qt::black},
                                         ContrastCase{"#0000FF", Qt::white},
                                         // Luma of #808080 is 0.502: just above the threshold.
                                         ContrastCase{"#808080", Qt::black},
                                         ContrastCase{"#7F7F7F", Qt::white}, ContrastCase{"", Qt::white}));

// OKLCH(0.65, 0.12, 55) in sRGB, worked out apart from the code under test.
TEST(BrandOrangeMuted, IsTheMutedOrangeTagColour) {
    EXPECT_EQ(ColorHex::brandOrangeMuted(), QColor(0xC7, 0x7A, 0x41));
    EXPECT_EQ(ColorHex::brandOrangeMuted().alpha(), 255);
}

} // namespace
} // namespace quorva
