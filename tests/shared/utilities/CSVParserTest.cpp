/*
 * Checks how one CSV line is split into fields and how a single field is escaped for writing, then
 * ties the two together by parsing what was escaped. The splitting cases are a parameter table in
 * a compact notation, which expand turns into real text for both the input and the expected
 * fields. The escaping tests use ordinary literals and end with a whole row joined by commas.
 */
#include "shared/utilities/CSVParser.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorva {
namespace {

// Q stands for a double quote, _ for a space and T for a tab, as in the cases' notation.
QString expand(const char* notation) {
    QString text = QString::fromUtf8(notation);
    // The replacement hits each Q, underscore and T in a case, so these characters can't appear
    // there as themselves. For example, Qa,bQ,c becomes "a,b",c with real quotes.
    text.replace(u'Q', u'"').replace(u'_', u' ').replace(u'T', u'\t');
    return text;
}

QStringList expandAll(const std::vector<const char*>& notations) {
    QStringList result;
    for (const char* n : notations)
        result.append(expand(n));
    return result;
}

struct LineCase {
    const char* line;
    std::vector<const char*> fields;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. A failing case is then shown in the notation rather than as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << '\'' << c.line << '\'';
}

class ParseLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseLine, SplitsIntoFields) {
    // The expected fields go through the same expansion as the line, so say QhiQ in the table
    // means say "hi" in the result.
    EXPECT_EQ(CSVParser::parseLine(expand(GetParam().line)), expandAll(GetParam().fields));
}

// A quote opens a quoted field only at the start of the field, after optional whitespace; in 27Q
// monitor it is plain text. Inside quotes a doubled quote gives one quote, and a comma is text.
// After the closing quote whitespace is dropped and other text is appended, so QabQ_cd gives abcd,
// while a further quote is literal: QaQbQc gives abQc. A quote left open runs to the end of the
// line without an error.
INSTANTIATE_TEST_SUITE_P(Table, ParseLine,
                         ::testing::Values(LineCase{"", {""}}, LineCase{"a,b,c", {"a", "b", "c"}},
                                           LineCase{"a,,c", {"a", "", "c"}}, LineCase{"a,", {"a", ""}},
                                           LineCase{"_a_,_b", {"a", "b"}}, LineCase{"Ta,b", {"a", "b"}},
                                           LineCase{"Qa,bQ,c", {"a,b", "c"}},
                                           LineCase{"Qsay QQhiQQQ,x", {"say QhiQ", "x"}},
                                           LineCase{"__QaQ__,b", {"a", "b"}},
                                           LineCase{"Q_a_Q,b", {"_a_", "b"}}, LineCase{"QabQ_cd", {"abcd"}},
                                           LineCase{"xQyQz", {"xQyQz"}}, LineCase{"_xQyQ_", {"xQyQ"}},
                                           LineCase{"27Q monitor,32Q screen", {"27Q monitor", "32Q screen"}},
                                           LineCase{"QaQbQc", {"abQc"}}, LineCase{"Qabc", {"abc"}},
                                           LineCase{"QaQ_,_QbQ", {"a", "b"}}, LineCase{"QQ,x", {"", "x"}},
                                           LineCase{"Qa,QQ", {"a,Q"}}, LineCase{"QaQQ", {"aQ"}}));

TEST(ParseLineUnicode, ByteOrderMarkAndCombiningMarks) {
    EXPECT_EQ(CSVParser::parseLine(QStringLiteral("\uFEFFx,y")), (QStringList{"x", "y"}));
    EXPECT_EQ(CSVParser::parseLine(QStringLiteral("\uFEFF\uFEFFx")), (QStringList{QStringLiteral("\uFEFFx")}))
        << "only one mark is dropped";
    // A comma or quote carrying a combining mark is text, not syntax.
    EXPECT_EQ(CSVParser::parseLine(QStringLiteral("a,\u0301b,c")), (QStringList{"a,\u0301b", "c"}));
    EXPECT_EQ(CSVParser::parseLine(QStringLiteral("\"\u0301a,b")), (QStringList{"\"\u0301a", "b"}));
    // No-break spaces are trimmed like spaces; a line separator is whitespace only after quotes.
    EXPECT_EQ(CSVParser::parseLine(QStringLiteral("\u00A0a\u00A0,\"b\"\u2028")), (QStringList{"a", "b"}));
    EXPECT_EQ(CSVParser::parseLine(QStringLiteral("a\u2028,b")), (QStringList{"a\u2028", "b"}));
}

// Quotes are expected for a comma, a quote, a line break, or whitespace at either end; a space
// between words needs none. A trailing line separator is quoted too, although parseLine keeps it
// on an unquoted field.
TEST(EscapeField, QuotesOnlyWhenNeeded) {
    const struct {
        QString field;
        QString expected;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("line\nbreak"), QStringLiteral("\"line\nbreak\"")},
        {QStringLiteral("line\rbreak"), QStringLiteral("\"line\rbreak\"")},
        {QStringLiteral(" a"), QStringLiteral("\" a\"")},
        {QStringLiteral("a "), QStringLiteral("\"a \"")},
        {QStringLiteral("\ta"), QStringLiteral("\"\ta\"")},
        {QStringLiteral("a\u2028"), QStringLiteral("\"a\u2028\"")},
        {QStringLiteral("a b"), QStringLiteral("a b")},
        {QStringLiteral("caf\u00E9"), QStringLiteral("caf\u00E9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        EXPECT_EQ(CSVParser::escapeField(c.field), c.expected);
    }
}

// Covers the fields that would change if written bare: outer spaces would be trimmed, commas would
// split the cell and a leading quote would be taken as syntax.
TEST(EscapeField, ParsingTheEscapedCellGivesItBack) {
    const QString fields[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("\t"),
        QStringLiteral("a,b,c"),
        QStringLiteral("\""),
        QStringLiteral("\"\""),
        QStringLiteral("\"quoted\" then text"),
        QStringLiteral("ends with quote\""),
        QStringLiteral("\u00A0no-break\u00A0"),
        QStringLiteral("emoji 👩‍💻, family 👨‍👩‍👧"),
        QStringLiteral("e\u0301 combining"),
    };
    for (const QString& field : fields) {
        SCOPED_TRACE(field.toStdString());
        // Comparing with a list of one also proves that no comma inside the field split it.
        EXPECT_EQ(CSVParser::parseLine(CSVParser::escapeField(field)), QStringList{field});
    }
}

TEST(EscapeField, RowRoundTrip) {
    const QStringList row = {QStringLiteral("2025-03-07"), QString(), QStringLiteral("Client, Inc."),
                             QStringLiteral(" padded "), QStringLiteral("say \"hi\"")};
    // Each cell is escaped before joining, so the only bare commas in the line are the separators.
    // The empty second cell becomes two adjacent commas and must come back as an empty field.
    QStringList cells;
    for (const QString& field : row)
        cells.append(CSVParser::escapeField(field));
    EXPECT_EQ(CSVParser::parseLine(cells.join(u',')), row);
}

} // namespace
} // namespace quorva
