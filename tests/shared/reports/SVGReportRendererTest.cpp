/*
 * Checks the SVG page made from a ReportData, often by comparing the whole text with a golden file
 * and then asserting the few positions that carry a rule. Small helpers build the input, run the
 * renderer with a fake text measurer and Berlin time, and pick elements and attributes back out of
 * the text. The image tests add a provider that notes what it is asked for, so both the choice of
 * images and their place in the page can be checked.
 */
#include "shared/reports/SVGReportRenderer.h"
#include "shared/reports/SVGBuilder.h"

#include "ReportTestSupport.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace quorva;
using namespace quorva::testing;

namespace {

// Label positions follow from text widths, so a measurer with simple, fixed widths lets the
// expected coordinates be worked out by hand.
const FakeTextMeasurer kMeasurer;

QString render(const ReportData& data) {
    return SVGReportRenderer(kMeasurer, usEnglishInBerlin()).render(data);
}

// The total is set by hand and does not follow from the items a test adds later.
ReportData header(const QString& title = "Time Report") {
    ReportData data;
    data.title = title;
    data.dateRange = "Mar 1, 2025 - Mar 31, 2025";
    data.totalHours = 12.25;
    return data;
}

// Days from 1 March; day i has hours split over two tags.
QList<ReportDayItem> days(int count) {
    QList<ReportDayItem> items;
    for (int i = 0; i < count; ++i) {
        const double work = (i % 4) + 0.5;
        const double home = i % 3 == 0 ? 1.25 : 0;
        // The day number stays within March and addDays() carries whole blocks of 31: i = 31 gives
        // 1 March plus 31 days, which is 1 April.
        ReportDayItem day{at(berlin(), 2025, 3, 1 + i % 31).addDays(i / 31 * 31), work + home, {}};
        day.tagSegments.append({QString("Work"), QString("#3366cc"), work});
        // The untagged segment has neither name nor colour and appears on every third day from the
        // first, so a chart mixes bars of one and two segments.
        if (home > 0)
            day.tagSegments.append({std::nullopt, std::nullopt, home});
        items.append(day);
    }
    return items;
}

QStringList elements(const QString& svg, const QString& name) {
    QStringList found;
    // Relies on each element standing on its own line: a match runs to the line break and so
    // includes the element's text. The space after the name keeps out longer tag names that begin
    // the same way.
    const QRegularExpression pattern(QStringLiteral("<%1 [^\\n]*").arg(name));
    for (auto it = pattern.globalMatch(svg); it.hasNext();)
        found.append(it.next().captured(0));
    return found;
}

QString attribute(const QString& element, const QString& name) {
    // The leading space stops "x" from matching inside "cx". An absent attribute gives an empty
    // string.
    const QRegularExpression pattern(QStringLiteral(" %1=\"([^\"]*)\"").arg(name));
    return pattern.match(element).captured(1);
}

bool isWellFormed(const QString& svg) {
    QXmlStreamReader reader(svg);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

TEST(SVGReportRenderer, EmptyReportIsHeaderAndFooterOnly) {
    const QString svg = render(header());
    expectGolden("empty-report.svg", svg.toUtf8());
    EXPECT_TRUE(svg.startsWith(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"842\" height=\"595\" viewBox=\"0 0 842 595\">\n  <rect x=\"0.0\" y=\"0.0\" "
        "width=\"842.0\" height=\"595.0\" fill=\"white\"/>"));
    EXPECT_TRUE(svg.endsWith("</text>\n</svg>"));
    // The two spaces in the pattern leave out the closing svg tag, which is not indented.
    EXPECT_EQ(svg.count("\n  <"), 5); // background, title, range, total, footer
    EXPECT_TRUE(isWellFormed(svg));
}

TEST(SVGReportRenderer, LegendShowsSixRowsLargestFirstInStableOrder) {
    ReportData data = header();
    // Tags 1 and 2 tie at 9 hours and must keep their input order; tag 3, with 1 hour, is the
    // smallest and gets no row. Each colour ends in its tag's index, so the fills reveal the
    // order.
    const double hours[] = {5, 9, 9, 1, 3, 2, 4};
    for (int i = 0; i < 7; ++i)
        data.chartData.append({QString("Tag %1").arg(i), hours[i], QString("#00000%1").arg(i)});
    const QString svg = render(data);
    expectGolden("legend-seven-items.svg", svg.toUtf8());

    const QStringList circles = elements(svg, "circle");
    ASSERT_EQ(circles.size(), 6);
    const QStringList expectedColors = {"#000001", "#000002", "#000000", "#000006", "#000004", "#000005"};
    for (qsizetype row = 0; row < 6; ++row) {
        EXPECT_EQ(attribute(circles[row], "fill"), expectedColors[row]);
        // Rows are 14 points apart: the first circle is centred at 73, the sixth at 143.
        EXPECT_EQ(attribute(circles[row], "cy"), SVGBuilder::number(68 + 14 * row + 5));
    }
}

// Labels of up to 100 points stay at x 694; a longer one moves the legend left, as far as the free
// room beside the title and the date range (x 520 at most), and only what even that cannot hold is cut.
TEST(SVGReportRenderer, LegendLabelsMoveLeftForLongLabelsAndAreTruncatedToTheirRoom) {
    ReportData data = header();
    data.chartData = {{"A rather long project name", 1.5, "#123456"}, {"Short", 0.5, "#654321"}};
    QString svg = render(data);
    expectGolden("legend-truncation.svg", svg.toUtf8());
    // 5 points per character at size 10: "A rather long project name (1.5h)" is 33 characters, 165 points.
    EXPECT_TRUE(svg.contains("<text x=\"637.0\" y=\"77.0\"")) << svg.toStdString();
    EXPECT_TRUE(svg.contains(">A rather long project name (1.5h)</text>"));
    // The text starts at 802 - 165 = 637, and the circle's centre keeps 8 points to the left of
    // it.
    EXPECT_TRUE(svg.contains("<circle cx=\"629.0\""));
    EXPECT_TRUE(svg.contains(">Short (0.5h)</text>"));

    // With " (1.5h)" the label has 67 characters, 335 points. The finished label is cut from its
    // end, so the hours go first and 53 letters remain before the dots.
    data.chartData = {{QString(60, u'x'), 1.5, "#123456"}, {"Short", 0.5, "#654321"}};
    svg = render(data);
    // The room reaches from x 520 to 802: 282 points, 56 characters with the "...".
    EXPECT_TRUE(svg.contains(QStringLiteral("<text x=\"520.0\" y=\"77.0\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral(">%1...</text>").arg(QString(53, u'x')))) << svg.toStdString();

    data.chartData = {{"Short", 0.5, "#654321"}};
    EXPECT_TRUE(render(data).contains("<text x=\"694.0\" y=\"77.0\""));
}

TEST(SVGReportRenderer, TextIsEscapedAndForbiddenCharactersDropped) {
    ReportData data = header("R&D <Q1>");
    data.chartData = {{QString("Ops \"") + QChar(0x07) + "'", 2, "#abcdef"}};
    // Written raw into an attribute, this colour would end its element early and leave a broken
    // tag behind, which the well-formedness check would report.
    data.commentItems = {{uuid(1),
                          at(berlin(), 2025, 3, 1),
                          QString("t"),
                          QString("#abcdef\"/><x"),
                          QString("ctrl") + QChar(0x0B) + QChar(0x01) + "end",
                          {}}};
    const QString svg = render(data);
    expectGolden("escaping.svg", svg.toUtf8());
    EXPECT_TRUE(svg.contains(">R&amp;D &lt;Q1&gt;</text>"));
    EXPECT_TRUE(svg.contains(">Ops &quot;&apos; (2.0h)</text>"));
    EXPECT_TRUE(isWellFormed(svg));
}

TEST(SVGReportRenderer, ChartSlotsAndLabelsFollowTheNumberOfDays) {
    // Bars end at x 802: seven slots of 30 points start at 802 - 210 = 592. Twenty-five such slots
    // would need 750 points, but only 742 lie between 60 and 802, so each shrinks to 742 / 25 =
    // 29.68 and the texts inside the segments go. The weekday leaves the label between 7 and 8
    // days.
    const struct {
        int days;
        const char* golden;
        const char* slot;
        const char* start;
        const char* firstLabel;
        bool segmentTexts;
    } rows[] = {{7, "chart-7-days.svg", "30.0", "592.0", "Sat 1", true},
                {8, "chart-8-days.svg", "30.0", "562.0", "1", true},
                {24, "chart-24-days.svg", "30.0", "82.0", "1", true},
                {25, "chart-25-days.svg", "29.68", "60.0", "1", false}};
    for (const auto& row : rows) {
        ReportData data = header();
        data.dayItems = days(row.days);
        const QString svg = render(data);
        expectGolden(row.golden, svg.toUtf8());
        const QStringList rects = elements(svg, "rect");
        // The first rect is the page background, so index 1 is the first bar segment.
        ASSERT_GT(rects.size(), 1) << row.golden;
        EXPECT_EQ(attribute(rects[1], "width"), row.slot) << row.golden;
        EXPECT_EQ(attribute(rects[1], "x"), row.start) << row.golden;
        EXPECT_TRUE(svg.contains(QStringLiteral(">%1</text>").arg(row.firstLabel))) << row.golden;
        EXPECT_EQ(svg.contains("font-size=\"8.0\""), row.segmentTexts) << row.golden;
        EXPECT_TRUE(
            svg.contains("<line x1=\"40.0\" y1=\"300.0\" x2=\"802.0\" y2=\"300.0\" stroke=\"#cccccc\""));
    }
}

TEST(SVGReportRenderer, SegmentsBelowOnePointAreSkippedButTheDayTotalStays) {
    ReportData data = header();
    // At 18 points per hour the second day comes to 1.8 points, but each of its two segments only
    // to 0.9, so neither is drawn.
    data.dayItems = {{at(berlin(), 2025, 3, 1), 10, {{QString("A"), QString("#111111"), 10}}},
                     {at(berlin(), 2025, 3, 2),
                      0.1,
                      {{QString("A"), QString("#111111"), 0.05}, {std::nullopt, std::nullopt, 0.05}}}};
    const QString svg = render(data);
    EXPECT_EQ(elements(svg, "rect").size(), 2); // background and the first day's bar
    // The total sits above the one-point minimum bar: 300 - 1.8 - 3.
    EXPECT_TRUE(svg.contains("y=\"295.2\" font-family=\"-apple-system, Helvetica, Arial, sans-serif\" "
                             "font-size=\"9.0\" font-weight=\"600\" fill=\"#333333\">6m</text>"));
}

TEST(SVGReportRenderer, FormatDuration) {
    // Minutes are cut, not rounded: 0.999 hours are 59.94 minutes, which must not turn into "60m".
    EXPECT_EQ(SVGReportRenderer::formatDuration(0.999), "59m");
    EXPECT_EQ(SVGReportRenderer::formatDuration(0.1), "6m");
    EXPECT_EQ(SVGReportRenderer::formatDuration(1), "1.0h");
    EXPECT_EQ(SVGReportRenderer::formatDuration(2.5), "2.5h");
}

namespace {

// Answers with bytes made of the record id and file name, so the image data itself tells which
// record it was loaded for. A name starting with "missing" yields nothing but is still noted.
class FakeImageProvider : public ReportImageProviderProtocol {
public:
    std::optional<QByteArray> loadImageData(const QString& filename, const QUuid& recordId) override {
        std::lock_guard lock(mutex);
        requests.insert({recordId, filename});
        if (filename.startsWith("missing"))
            return std::nullopt;
        return (recordId.toString() + "/" + filename).toUtf8();
    }

    std::mutex mutex;
    // Being a set, it compares equal whatever order the requests arrive in.
    std::set<std::pair<QUuid, QString>> requests;
};

} // namespace

TEST(SVGReportRenderer, RequestsAtMostEightImagesInNoteOrder) {
    ReportData data = header();
    for (int item = 0; item < 3; ++item) {
        QStringList names;
        for (int i = 0; i < 5; ++i)
            names.append(QString("%1-%2.png").arg(item).arg(i));
        data.commentItems.append(
            {uuid(item), at(berlin(), 2025, 3, 1), std::nullopt, std::nullopt, "", names});
    }
    // A missing image still uses one of the eight places: seven come back and no ninth is
    // requested instead.
    data.commentItems[0].imageFilenames[1] = "missing.png";
    FakeImageProvider provider;
    const ReportImageMap images = SVGReportRenderer::loadImages(data, provider);

    // Five images of the first note and three of the second fill the limit, so the third note gets
    // none.
    std::set<std::pair<QUuid, QString>> expected;
    for (int i = 0; i < 5; ++i)
        expected.insert({uuid(0), data.commentItems[0].imageFilenames[i]});
    for (int i = 0; i < 3; ++i)
        expected.insert({uuid(1), data.commentItems[1].imageFilenames[i]});
    EXPECT_EQ(provider.requests, expected);
    EXPECT_EQ(images.size(), 7);
    EXPECT_FALSE(images.contains({uuid(0), "missing.png"}));
}

TEST(SVGReportRenderer, ImagesBelongToTheirRecord) {
    ReportData data = header();
    // Both records use the same file name, so images keyed by name alone would overwrite each
    // other.
    data.commentItems = {
        {uuid(1), at(berlin(), 2025, 3, 1), std::nullopt, std::nullopt, "one", {"photo.jpg"}},
        {uuid(2), at(berlin(), 2025, 3, 1), std::nullopt, std::nullopt, "two", {"photo.jpg"}}};
    FakeImageProvider provider;
    const QString svg = SVGReportRenderer(kMeasurer, usEnglishInBerlin()).render(data, provider);
    const QStringList images = elements(svg, "image");
    ASSERT_EQ(images.size(), 2);
    // Rebuilds the provider's bytes for one record. They are not real JPEG data, so the media type
    // cannot come from the content.
    const auto href = [](const QUuid& id) {
        return "data:image/jpeg;base64," +
               QString::fromLatin1((id.toString() + "/photo.jpg").toUtf8().toBase64());
    };
    EXPECT_EQ(attribute(images[0], "href"), href(uuid(1)));
    EXPECT_EQ(attribute(images[1], "href"), href(uuid(2)));
}
