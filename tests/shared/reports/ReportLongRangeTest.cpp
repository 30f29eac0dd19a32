/*
 * Renders reports of one week up to sixteen years and checks that the page stays readable.
 * report() makes synthetic day data, SVGReportRenderer draws it, and drawnTexts() parses the SVG
 * back into text boxes, which the tests compare with the page, with each other and with expected
 * titles and labels. One test skips the drawing and calls ReportChartBars::group directly to check
 * the grouping and its sums.
 */
#include "shared/reports/HarfBuzzTextMeasurer.h"
#include "shared/reports/ReportChartBars.h"
#include "shared/reports/SVGReportRenderer.h"

#include "ReportTestSupport.h"

#include <QRectF>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace quorva;
using namespace quorva::testing;

namespace {

struct DrawnText {
    QString content;
    QRectF box;
};

// Every text element of the page with the box its glyphs cover, measured with the fonts the page
// is drawn with: from 0.75 of the size above the baseline to 0.25 below it.
QList<DrawnText> drawnTexts(const QString& svg) {
    QList<DrawnText> texts;
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("text"))
            continue;
        // Taken before readElementText(), which moves the reader on to the end tag.
        const QXmlStreamAttributes attributes = reader.attributes();
        const double x = attributes.value("x").toDouble();
        const double y = attributes.value("y").toDouble();
        const double size = attributes.value("font-size").toDouble();
        const bool bold = attributes.value("font-weight").toInt() >= 600;
        const QString content = reader.readElementText();
        const int width = HarfBuzzTextMeasurer::shared().width(
            content, size, bold ? TextMeasurer::Weight::Bold : TextMeasurer::Weight::Regular);
        // With size 10 and a baseline at 100 the box runs from 92.5 to 102.5.
        texts.append({content, QRectF(x, y - 0.75 * size, width, size)});
    }
    // atEnd() is also true after a parse error, so without this check a broken page would pass as
    // one with fewer texts. A child element inside a text counts as an error too, because
    // readElementText() does not accept one by default.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return texts;
}

// Every day of [first, last] in Berlin with work on four tags in a weekly rhythm; weekends free.
ReportData report(QDate first, QDate last) {
    ReportData data;
    data.title = QStringLiteral("Time Report");
    data.dateRange = QStringLiteral("%1 - %2").arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
    const struct {
        const char* name;
        const char* color;
    } tags[] = {{"Client Alpha Consulting", "#3366cc"},
                {"Design", "#dc3912"},
                {"Administration and Invoicing", "#ff9900"},
                {"Research", "#109618"}};
    double perTag[4] = {};
    int n = 0;
    for (QDate day = first; day <= last; day = day.addDays(1), ++n) {
        // Days without work get an item as well, so the list has one entry per calendar day.
        ReportDayItem item{day.startOfDay(berlin()), 0, {}};
        if (day.dayOfWeek() <= 5) {
            for (int t = 0; t < 4; ++t) {
                // Multiples of half an hour from 0 to 3, which doubles add up exactly. For n = 1
                // the four tags get 1.5, 2, 2.5 and 3 hours, 9 in total. For n = 0, 7, 14 they all
                // get 0, and since n counts weekends too, the weekday the range starts on has no
                // work.
                const double hours = ((n * (t + 3)) % 7) * 0.5;
                if (hours <= 0)
                    continue;
                item.tagSegments.append(
                    {QString::fromLatin1(tags[t].name), QString::fromLatin1(tags[t].color), hours});
                item.totalHours += hours;
                perTag[t] += hours;
            }
        }
        data.totalHours += item.totalHours;
        data.dayItems.append(item);
    }
    for (int t = 0; t < 4; ++t)
        data.chartData.append(
            {QString::fromLatin1(tags[t].name), perTag[t], QString::fromLatin1(tags[t].color)});
    // The dates are fixed; both lie inside each range the tests pass to this function.
    data.commentItems = {{uuid(1),
                          at(berlin(), 2025, 3, 1),
                          QString("Design"),
                          QString("#dc3912"),
                          QString("Sketches for the new onboarding"),
                          {}},
                         {uuid(2),
                          at(berlin(), 2025, 3, 2),
                          QString("Research"),
                          QString("#109618"),
                          QString("Interviews, round two"),
                          {}}};
    return data;
}

} // namespace

TEST(ReportLongRange, NoTextsOverlapAndLongRangesAreDrawnByWeekMonthOrYear) {
    // The ranges sit on both sides of the changes of period: 92 days are still drawn by day but
    // 181 by week, 84 months still by month but 192 by year.
    const struct {
        QDate first;
        QDate last;
        const char* chartTitle;
    } rows[] = {
        {{2025, 3, 1}, {2025, 3, 7}, "Hours by Day"},     {{2025, 3, 1}, {2025, 3, 31}, "Hours by Day"},
        {{2025, 3, 1}, {2025, 5, 31}, "Hours by Day"},    {{2025, 1, 1}, {2025, 6, 30}, "Hours by Week"},
        {{2024, 1, 1}, {2025, 12, 31}, "Hours by Month"}, {{2019, 1, 1}, {2025, 12, 31}, "Hours by Month"},
        {{2010, 1, 1}, {2025, 12, 31}, "Hours by Year"},
    };
    for (const auto& row : rows) {
        const QString range =
            row.first.toString(Qt::ISODate) + QStringLiteral("..") + row.last.toString(Qt::ISODate);
        const QString svg = SVGReportRenderer(HarfBuzzTextMeasurer::shared(), usEnglishInBerlin())
                                .render(report(row.first, row.last));
        const QList<DrawnText> texts = drawnTexts(svg);
        // Without any text, the checks on page borders and pairs below would pass without testing
        // anything.
        ASSERT_FALSE(texts.isEmpty()) << range.toStdString();
        EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(),
                                [&](const DrawnText& t) { return t.content == row.chartTitle; }))
            << range.toStdString() << " has no " << row.chartTitle;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(QRectF(0, 0, 842, 595).contains(texts[i].box))
                << range.toStdString() << ": \"" << texts[i].content.toStdString() << "\" leaves the page";
            // Starting at i + 1 looks at each pair once and never compares a text with itself.
            // Boxes that only share an edge do not intersect.
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].box.intersects(texts[j].box))
                    << range.toStdString() << ": \"" << texts[i].content.toStdString() << "\" overlaps \""
                    << texts[j].content.toStdString() << "\"";
        }
        // The legend names each tag in full, with its hours.
        for (const char* tag : {"Client Alpha Consulting (", "Administration and Invoicing ("})
            EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(),
                                    [&](const DrawnText& t) {
                                        // The opening bracket is part of the prefix, so a name cut
                                        // short before it does not match.
                                        return t.content.startsWith(QLatin1String(tag)) &&
                                               t.content.endsWith(u')');
                                    }))
                << range.toStdString() << ": the legend cuts " << tag;
        // Date labels and totals remain, thinned where they do not fit.
        const auto below =
            std::count_if(texts.cbegin(), texts.cend(), [](const DrawnText& t) { return t.box.top() > 300; });
        // Counts whatever text has its top below 300, roughly the lower half of the 595-point
        // page.
        EXPECT_GE(below, 4) << range.toStdString();
    }
}

TEST(ReportLongRange, BarsGroupDaysIntoWeeksMonthsAndYearsKeepingEveryHour) {
    // One tagged hour and half an untagged one per day. The fixed ratio of 2 to 1 must hold in
    // each bar, which shows that both segments were summed over the same days and that untagged
    // time stays a segment of its own.
    const auto days = [](QDate first, QDate last) {
        QList<ReportDayItem> items;
        for (QDate day = first; day <= last; day = day.addDays(1))
            items.append({day.startOfDay(berlin()),
                          1.5,
                          {{QString("A"), QString("#111111"), 1}, {std::nullopt, std::nullopt, 0.5}}});
        return items;
    };
    // 92 days stay single days; one day more makes weeks. From Monday 24 February to Sunday 1 June
    // are 98 days, hence 14 bars.
    const struct {
        QDate first;
        QDate last;
        ReportChartPeriod period;
        qsizetype bars;
        QDate firstBar;
    } rows[] = {
        {{2025, 3, 1}, {2025, 5, 31}, ReportChartPeriod::day, 92, {2025, 3, 1}},
        // 2025-03-01 is a Saturday: its week began on Monday 24 February.
        {{2025, 3, 1}, {2025, 6, 1}, ReportChartPeriod::week, 14, {2025, 2, 24}},
        {{2024, 1, 1}, {2025, 12, 31}, ReportChartPeriod::month, 24, {2024, 1, 1}},
        {{2010, 1, 1}, {2025, 12, 31}, ReportChartPeriod::year, 16, {2010, 1, 1}},
    };
    for (const auto& row : rows) {
        const QList<ReportDayItem> items = days(row.first, row.last);
        const ReportChartBars grouped = ReportChartBars::group(items, Qt::Monday, berlin());
        EXPECT_EQ(grouped.period, row.period);
        ASSERT_EQ(grouped.bars.size(), row.bars);
        // A bar starts where its period starts, even before the first item: the week from 24
        // February holds only two days of data here, 3 hours.
        EXPECT_EQ(grouped.bars.first().start, row.firstBar.startOfDay(berlin()));
        double total = 0;
        for (const ReportChartBar& bar : grouped.bars) {
            total += bar.totalHours;
            ASSERT_EQ(bar.tagSegments.size(), 2);
            EXPECT_DOUBLE_EQ(bar.tagSegments[0].hours * 0.5, bar.tagSegments[1].hours);
        }
        EXPECT_DOUBLE_EQ(total, 1.5 * static_cast<double>(items.size()));
    }
}

TEST(ReportLongRange, WeekAndMonthLabelsFollowTheLocalesStyle) {
    // The first bar of a range from 1 January 2025 stands for the week it falls in: from Sunday
    // 29 December in the US, from Monday 30 December in Britain and Germany.
    const struct {
        const char* locale;
        QDate first;
        QDate last;
        const char* firstLabel;
    } rows[] = {
        {"en_US", {2025, 1, 1}, {2025, 6, 30}, "Dec 29"},
        {"en_GB", {2025, 1, 1}, {2025, 6, 30}, "30 Dec"},
        {"de_DE", {2025, 1, 1}, {2025, 6, 30}, "30. Dez."},
        {"en_US", {2024, 1, 1}, {2025, 12, 31}, "Jan 2024"},
        {"ja_JP", {2024, 1, 1}, {2025, 12, 31}, "2024年1月"},
    };
    for (const auto& row : rows) {
        const ReportLocale locale(QString::fromLatin1(row.locale), berlin());
        const QList<DrawnText> texts = drawnTexts(
            SVGReportRenderer(HarfBuzzTextMeasurer::shared(), locale).render(report(row.first, row.last)));
        // The first text in the lower part without an h is taken as the first bar's label; the h
        // test passes over hour figures. This depends on the renderer writing that label before
        // any other such text.
        const auto below = std::find_if(texts.cbegin(), texts.cend(), [](const DrawnText& t) {
            return t.box.top() > 300 && !t.content.contains(u'h');
        });
        ASSERT_NE(below, texts.cend()) << row.locale;
        EXPECT_EQ(below->content.toStdString(), row.firstLabel) << row.locale;
    }
}
