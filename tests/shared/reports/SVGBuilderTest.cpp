/*
 * Pins the exact text of the SVG output: number format, document frame, element syntax and the
 * escaping of text. Most tests compare strings literally, so a change in spacing, attribute order
 * or digits fails them; the last one sends difficult text through the builder and lets Qt's XML
 * reader judge the result.
 */
#include "shared/reports/SVGBuilder.h"
#include "shared/reports/XmlEscaping.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace quorva;

// A whole value still gets a fraction, and neither 1e15 nor 0.0001 switches to an exponent. 244 *
// 0.8 keeps its binary tail, because 195.2 would read back as a different double.
TEST(SVGBuilder, NumbersAreShortestRoundTripWithAFraction) {
    const struct {
        double value;
        const char* text;
    } rows[] = {{40, "40.0"},
                {334.5, "334.5"},
                {0.3, "0.3"},
                {742.0 / 31, "23.93548387096774"},
                {244 * 0.8, "195.20000000000002"},
                {40 + 244 * 0.8, "235.20000000000002"},
                {0, "0.0"},
                {-1.8, "-1.8"},
                {1e15, "1000000000000000.0"},
                {0.0001, "0.0001"}};
    for (const auto& row : rows)
        EXPECT_EQ(SVGBuilder::number(row.value), row.text) << row.text;
}

TEST(SVGBuilder, DocumentFrameAndElementSyntax) {
    SVGBuilder builder(842, 595);
    builder.addEmpty(QLatin1StringView("rect"),
                     {{QLatin1StringView("x"), SVGBuilder::number(0)}, {QLatin1StringView("fill"), "white"}});
    builder.addText(40, 64, 24, 700, "#1a1a1a", "R&D <Q1>");
    EXPECT_EQ(builder.build(),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "width=\"842\" "
              "height=\"595\" viewBox=\"0 0 842 595\">\n"
              "  <rect x=\"0.0\" fill=\"white\"/>\n"
              "  <text x=\"40.0\" y=\"64.0\" font-family=\"-apple-system, Helvetica, Arial, sans-serif\" "
              "font-size=\"24.0\" font-weight=\"700\" fill=\"#1a1a1a\">R&amp;D &lt;Q1&gt;</text>\n"
              "</svg>");
}

TEST(XmlEscaping, MarkupBecomesEntitiesAndForbiddenCharactersDisappear) {
    // The control characters are added as QChar because a zero inside a literal would end the
    // string there. A surrogate without its partner is dropped, whichever half it is, while the
    // complete pair of the emoji passes unchanged.
    const struct {
        QString text;
        QString escaped;
    } rows[] = {
        {"R&D <Q1>", "R&amp;D &lt;Q1&gt;"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&apos;s"},
        {QString("a") + QChar(0x01) + "b" + QChar(0x1B) + "c" + QChar(0x00) + "d", "abcd"},
        {QString("tab\tline\ncr\r"), QString("tab\tline\ncr\r")},
        {QString("x") + QChar(0xFFFE) + QChar(0xFFFF) + "y", "xy"},
        {QString("lone") + QChar(0xD800) + "-" + QChar(0xDC00), "lone-"},
        {QString::fromUtf8("emoji \xF0\x9F\x98\x80 ok"), QString::fromUtf8("emoji \xF0\x9F\x98\x80 ok")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(XmlEscaping::escaped(row.text), row.escaped);
}

TEST(XmlEscaping, HostileTextsStillMakeWellFormedDocuments) {
    QString hostile;
    // This range holds the control characters as well as both quotes, the ampersand and the angle
    // brackets.
    for (char16_t c = 0; c < 0x40; ++c)
        hostile.append(QChar(c));
    hostile += QChar(0xD83D); // half an emoji
    SVGBuilder builder(842, 595);
    builder.addEmpty(QLatin1StringView("circle"), {{QLatin1StringView("fill"), "\"/><script>x</script>"}});
    // The same string serves as fill and as content, so attribute and text escaping are both
    // exercised.
    builder.addText(0, 0, 10, 400, hostile, hostile);
    QXmlStreamReader reader(builder.build());
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}
