/*
 * Lays out a report from top to bottom on a fixed page and returns it as SVG text. Images are
 * loaded first, then the header, chart, notes and footer are drawn into one SVGBuilder. The header
 * and the chart each return the y at which the next part starts. They also share a list of text
 * boxes: the header must run first, because the chart scales its bars and drops totals according
 * to the boxes it finds there. Widths come from the measurer, so positions are settled before the
 * text is written.
 */
#include "shared/reports/SVGReportRenderer.h"

#include "shared/reports/IcuDateFormat.h"
#include "shared/reports/ReportChartBars.h"
#include "shared/reports/ReportNotesColumns.h"
#include "shared/reports/ReportTextFitter.h"
#include "shared/reports/SVGBuilder.h"
#include "shared/utilities/LocaleDateFormat.h"

#include <QLocale>
#include <QRectF>
#include <algorithm>
#include <charconv>
#include <cmath>

#include <future>
#include <numeric>
#include <vector>

namespace quorva {
namespace {

constexpr double kLeft = 40;
constexpr double kRight = SVGReportRenderer::kPageWidth - 40;
constexpr double kHeaderTop = 40;
constexpr double kChartHeight = 180;
// Up to 24 days get 30-point slots; longer ranges share this width, so their bars start at x 60.
constexpr double kChartWidth = 742;
// With the header at y 40 the sixth row's box ends at y 149.5, below the chart's top at 120; the
// chart makes room for it through the taken boxes.
constexpr int kLegendRows = 6;

// Legend labels get 100 points; a longer one may take room from the left, down to this x.
constexpr double kLegendWidestTextX = 520;
// The least room between two date labels of the chart.
constexpr double kLabelGap = 2;

const QString kInk = QStringLiteral("#1a1a1a");
const QString kGrey = QStringLiteral("#666666");

// "%.1f" as the C library writes it (ties to even on the exact binary value), never with the
// user's decimal separator.
QString oneDecimal(double value) {
    // The widest finite value takes 309 digits, a sign, the point and one decimal, so it fits. An
    // exact tie such as 0.25 becomes "0.2".
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

using A = SVGBuilder::Attribute;
// The view keeps the pointer and copies nothing, so the name must outlive it; the callers here
// pass string literals.
QLatin1StringView n(const char* name) {
    return QLatin1StringView(name);
}

// Where a text drawn at baseline y covers the page: ascent and descent as parts of the font size.
QRectF textBox(double x, double y, double width, double fontSize) {
    return {x, y - 0.75 * fontSize, width, fontSize};
}

// QRectF::intersects counts neither touching edges nor rectangles of zero width, so an empty text
// blocks nothing.
bool overlapsAny(const QRectF& box, const QList<QRectF>& taken) {
    return std::any_of(taken.cbegin(), taken.cend(),
                       [&](const QRectF& other) { return box.intersects(other); });
}

QString chartTitle(ReportChartPeriod period) {
    switch (period) {
    case ReportChartPeriod::day:
        return QStringLiteral("Hours by Day");
    case ReportChartPeriod::week:
        return QStringLiteral("Hours by Week");
    case ReportChartPeriod::month:
        return QStringLiteral("Hours by Month");
    case ReportChartPeriod::year:
        return QStringLiteral("Hours by Year");
    }
    return {};
}

// A bar's date label in the locale's own order and words: a week by the day it starts ("Dec 28" in
// the US, "28. Dez." in Germany), a month with its year. A day keeps its bare number, with the
// weekday's short name while a week or less is drawn.
QString labelPattern(ReportChartPeriod period, qsizetype bars, const QString& icuLocaleId) {
    switch (period) {
    case ReportChartPeriod::day:
        return bars <= 7 ? QStringLiteral("EEE d") : QStringLiteral("d");
    case ReportChartPeriod::week:
        return LocaleDateFormat::bestPattern(QStringLiteral("MMMd"), icuLocaleId);
    case ReportChartPeriod::month:
        return LocaleDateFormat::bestPattern(QStringLiteral("yMMM"), icuLocaleId);
    case ReportChartPeriod::year:
        return LocaleDateFormat::bestPattern(QStringLiteral("y"), icuLocaleId);
    }
    return {};
}

// Every how many bars a date label is drawn: the least of the steps that read naturally for the
// period (every day, every other, each week...) at which the widest label fits with room to spare.
qsizetype labelStride(ReportChartPeriod period, double slot, double widestLabel) {
    // Steps must ascend, since the first that fits is taken. For 52 weekly bars a slot is 742/52 =
    // 14.27 points; a widest label of 30 needs 32, which 1 and 2 steps (28.5) do not give, so
    // every fourth bar (57.1) is labelled.
    static const QList<qsizetype> dayStrides{1, 2, 3, 7, 14, 28};
    static const QList<qsizetype> weekStrides{1, 2, 4, 8, 13, 26, 52};
    static const QList<qsizetype> monthStrides{1, 2, 3, 6, 12, 24};
    static const QList<qsizetype> yearStrides{1, 2, 5, 10, 20, 50};
    const QList<qsizetype>& strides = period == ReportChartPeriod::day     ? dayStrides
                                      : period == ReportChartPeriod::week  ? weekStrides
                                      : period == ReportChartPeriod::month ? monthStrides
                                                                           : yearStrides;
    for (const qsizetype stride : strides)
        if (widestLabel + kLabelGap <= static_cast<double>(stride) * slot)
            return stride;
    // When no listed step is wide enough, twice the last one is used, which is 56 bars for days.
    return strides.last() * 2;
}

} // namespace

// The measurer is kept by reference and must outlive the renderer.
SVGReportRenderer::SVGReportRenderer(const TextMeasurer& measurer, ReportLocale locale)
    : m_measurer(measurer), m_locale(std::move(locale)) {}

QString SVGReportRenderer::render(const ReportData& data) const {
    return renderInternal(data, {});
}

QString SVGReportRenderer::render(const ReportData& data, ReportImageProviderProtocol& imageProvider) const {
    return renderInternal(data, loadImages(data, imageProvider));
}

// The limit counts references, not distinct files: a filename listed twice takes two of the eight
// places.
QList<ReportImageKey> SVGReportRenderer::imageReferences(const ReportData& data) {
    QList<ReportImageKey> references;
    for (const ReportCommentItem& item : data.commentItems) {
        for (const QString& filename : item.imageFilenames) {
            if (references.size() == kMaxImages)
                return references;
            references.append({item.recordId, filename});
        }
    }
    return references;
}

// Starts one asynchronous task per reference, so the provider must accept calls from several
// threads at once. The provider is captured by reference, which holds because each future is
// waited for before this returns; the reference itself is copied into its task.
ReportImageMap SVGReportRenderer::loadImages(const ReportData& data,
                                             ReportImageProviderProtocol& imageProvider) {
    std::vector<std::future<std::optional<QByteArray>>> loads;
    const QList<ReportImageKey> references = imageReferences(data);
    for (const ReportImageKey& reference : references) {
        loads.push_back(
            std::async(std::launch::async, [&imageProvider, reference]() -> std::optional<QByteArray> {
                try {
                    return imageProvider.loadImageData(reference.filename, reference.recordId);
                } catch (...) {
                    return std::nullopt; // a misbehaving provider costs its image, not the report
                }
            }));
    }
    ReportImageMap images;
    // loads[i] belongs to references[i]. Waiting in order costs no more than the slowest load, as
    // the others go on meanwhile. An image that gave nothing gets no entry in the map.
    for (size_t i = 0; i < loads.size(); ++i) {
        if (std::optional<QByteArray> bytes = loads[i].get())
            images.insert(references[static_cast<qsizetype>(i)], *bytes);
    }
    return images;
}

QString SVGReportRenderer::renderInternal(const ReportData& data, const ReportImageMap& images) const {
    SVGBuilder builder(kPageWidth, kPageHeight);
    // The background has to be the first element, or it would cover what was drawn before it.
    builder.addEmpty(n("rect"), {A{n("x"), SVGBuilder::number(0)}, A{n("y"), SVGBuilder::number(0)},
                                 A{n("width"), SVGBuilder::number(kPageWidth)},
                                 A{n("height"), SVGBuilder::number(kPageHeight)},
                                 A{n("fill"), QStringLiteral("white")}});
    QList<QRectF> taken;
    double y = renderHeader(builder, data, kHeaderTop, taken);
    // Without day items the notes start right below the header, at y 100 instead of 330.
    if (!data.dayItems.isEmpty())
        y = renderTimeSeriesChart(builder, data.dayItems, y, taken);
    if (!data.commentItems.isEmpty()) {
        const ReportTextFitter fitter(m_measurer);
        ReportNotesColumns(fitter).render(builder, data.commentItems, y, images);
    }
    renderFooter(builder);
    return builder.build();
}

double SVGReportRenderer::renderHeader(SVGBuilder& builder, const ReportData& data, double y0,
                                       QList<QRectF>& taken) const {
    const ReportTextFitter fitter(m_measurer);
    // The boxes use the same baseline, size and weight as the texts they stand for; change both
    // together, or the legend and the chart will avoid the wrong places.
    const QRectF titleBox = textBox(kLeft, y0 + 24, fitter.boldWidth(data.title, 24), 24);
    builder.addText(kLeft, y0 + 24, 24, 700, kInk, data.title);
    const QRectF rangeBox = textBox(kLeft, y0 + 24 + 8 + 14, fitter.width(data.dateRange, 14), 14);
    builder.addText(kLeft, y0 + 24 + 8 + 14, 14, 400, kGrey, data.dateRange);
    taken << titleBox << rangeBox;
    const QString total = QStringLiteral("Total: ") + oneDecimal(data.totalHours) + QLatin1Char('h');
    const double totalWidth = fitter.boldWidth(total, 12);
    builder.addText(kRight - totalWidth, y0 + 10 + 10, 12, 700, kInk, total);
    taken.append(textBox(kRight - totalWidth, y0 + 10 + 10, totalWidth, 12));

    QList<ReportChartItem> legend = data.chartData;
    // The sort is stable, so tags with equal hours keep the order of chartData, both in the legend
    // and at the cut after six.
    std::stable_sort(legend.begin(), legend.end(),
                     [](const ReportChartItem& a, const ReportChartItem& b) { return a.hours > b.hours; });
    legend = legend.mid(0, kLegendRows);
    QStringList labels;
    for (const ReportChartItem& item : legend)
        labels.append(item.tag + QStringLiteral(" (") + oneDecimal(item.hours) + QStringLiteral("h)"));
    // Labels of up to 100 points sit at x 694; longer ones (a long range's totals run to thousands
    // of hours) move the legend left into the free room beside the title and the date range.
    double textX = 694;
    const int widest = std::accumulate(labels.cbegin(), labels.cend(), 0, [&](int w, const QString& label) {
        return std::max(w, fitter.width(label, 10));
    });
    if (widest > 100) {
        // The 24 points leave room for the legend's dots, which reach 12 points left of the text
        // (8 to the centre and a radius of 4), and 12 more to the title or the date range.
        const double leftmost = std::max({kLegendWidestTextX, titleBox.right() + 24, rangeBox.right() + 24});
        // A widest label of 150 points puts the text at 802 - 150 = 652, if the title and range
        // end by 628. If the title ends at 700, leftmost is 724 and the legend stays at 694, with
        // its labels cut to 100.
        textX = std::min(694.0, std::max(leftmost, kRight - widest));
    }
    for (qsizetype row = 0; row < legend.size(); ++row) {
        const ReportChartItem& item = legend[row];
        const double base = y0 + 10 + 18 + 14 * static_cast<double>(row);
        builder.addEmpty(n("circle"),
                         {A{n("cx"), SVGBuilder::number(textX - 8)}, A{n("cy"), SVGBuilder::number(base + 5)},
                          A{n("r"), SVGBuilder::number(4)}, A{n("fill"), item.color}});
        const QString label = fitter.truncate(labels[row], textX < 694 ? kRight - textX : 100, 10);
        builder.addText(textX, base + 9, 10, 400, kGrey, label);
        taken.append(textBox(textX, base + 9, fitter.width(label, 10), 10));
    }
    // A fixed height, whatever the number of legend rows; longer legends are dealt with in the
    // chart.
    return y0 + 60;
}

// Works in two passes: slot width, scale, labels and totals are settled first, then the bars are
// drawn from left to right. At y0 100 the plot runs from y 120 to 300. y grows downwards, so
// heights are subtracted from bottom.
double SVGReportRenderer::renderTimeSeriesChart(SVGBuilder& builder, const QList<ReportDayItem>& dayItems,
                                                double y0, QList<QRectF>& taken) const {
    const ReportTextFitter fitter(m_measurer);
    const ReportChartBars grouped = ReportChartBars::group(
        dayItems, QLocale(m_locale.icuLocaleId()).firstDayOfWeek(), m_locale.timeZone());
    const QList<ReportChartBar>& bars = grouped.bars;
    const double top = y0 + 20;
    const QString title = chartTitle(grouped.period);
    builder.addText(kLeft, top - 5, 14, 700, kInk, title);
    taken.append(textBox(kLeft, top - 5, fitter.boldWidth(title, 14), 14));
    const double bottom = top + kChartHeight;

    const auto count = static_cast<double>(bars.size());
    // 7 bars get 30 points each and start at 802 - 210 = 592; 31 bars get 742/31 = 23.94 each and
    // start at 60. The bars end at the right margin in both cases.
    const double slot = std::min(30.0, kChartWidth / count);
    const double start = kRight - count * slot;

    // A legend of many rows reaches down into the chart; the bars beneath it are scaled to stay
    // below it, with room for their totals.
    double largest = 1;
    for (const ReportChartBar& bar : bars)
        largest = std::max(largest, bar.totalHours);
    double scale = std::ceil(largest);
    for (const QRectF& box : taken) {
        if (box.bottom() <= top)
            continue;
        // The 10 points hold a total above the bar: a gap of 3 and 6.75 of ascent at size 9. Under
        // a sixth legend row room is 300 - 149.5 - 10 = 140.5, so a bar of 8 hours needs a scale
        // of ceil(8 * 180 / 140.5) = 11 and becomes 130.9 points high. One scale serves the whole
        // chart, so the other bars shrink with it.
        const double room = bottom - box.bottom() - 10;
        for (qsizetype i = 0; i < bars.size(); ++i) {
            const double x = start + static_cast<double>(i) * slot;
            if (x < box.right() && x + slot > box.left() && room > 0)
                scale = std::max(scale, std::ceil(bars[i].totalHours * kChartHeight / room));
        }
    }
    // Uses the same time zone as the grouping above; in another zone a start near midnight could
    // be labelled with a neighbouring day.
    const IcuDateFormat labelFormat =
        IcuDateFormat::pattern(labelPattern(grouped.period, bars.size(), m_locale.icuLocaleId()),
                               m_locale.icuLocaleId(), m_locale.timeZone());
    const auto centre = [&](qsizetype i) { return start + static_cast<double>(i) * slot + 0.5 * slot; };
    // At least one point high, so that a total's position and the overlap test also work for a bar
    // of next to no hours.
    const auto barHeight = [&](const ReportChartBar& bar) {
        return std::max(bar.totalHours / scale * kChartHeight, 1.0);
    };

    // Where the bars are too narrow for every label, every few bars carry one; a total above a bar
    // is drawn where it meets no other text, the biggest bars' first.
    QStringList labels;
    double widestLabel = 0;
    // Every label is measured, even those the stride will skip, because the stride depends on the
    // widest one.
    for (const ReportChartBar& bar : bars) {
        labels.append(labelFormat.format(bar.start));
        widestLabel = std::max(widestLabel, static_cast<double>(fitter.width(labels.last(), 9)));
    }
    const qsizetype stride = labelStride(grouped.period, slot, widestLabel);
    // An entry left empty means that the bar's total is not drawn.
    QList<QString> totals(bars.size());
    QList<qsizetype> biggestFirst(bars.size());
    std::iota(biggestFirst.begin(), biggestFirst.end(), 0);
    std::stable_sort(biggestFirst.begin(), biggestFirst.end(),
                     [&](qsizetype a, qsizetype b) { return bars[a].totalHours > bars[b].totalHours; });
    for (const qsizetype i : biggestFirst) {
        // Less than six minutes gets no total.
        if (bars[i].totalHours < 0.1)
            continue;
        const QString total = formatDuration(bars[i].totalHours);
        const double width = fitter.width(total, 9);
        // Totals are drawn at weight 600 but centred by their regular width, so the box starts at
        // the regular position and extends by the bold width. With widths 20 and 22 it runs from
        // 10 left of the centre to 12 right of it.
        const QRectF box =
            textBox(centre(i) - 0.5 * width, bottom - barHeight(bars[i]) - 3, fitter.boldWidth(total, 9), 9);
        // A total can be wider than its slot, so a taller neighbour could run through it. The
        // bar's own column is left out, as the text stands above it.
        const auto coversOtherBar = [&] {
            for (qsizetype j = 0; j < bars.size(); ++j) {
                const double x = start + static_cast<double>(j) * slot;
                if (j != i &&
                    box.intersects(QRectF(x, bottom - barHeight(bars[j]), slot, barHeight(bars[j]))))
                    return true;
            }
            return false;
        };
        if (overlapsAny(box, taken) || coversOtherBar())
            continue;
        // Recorded at once, so the totals of smaller bars, which come later in this loop, give way
        // to this one.
        taken.append(box);
        totals[i] = total;
    }

    for (qsizetype i = 0; i < bars.size(); ++i) {
        const ReportChartBar& bar = bars[i];
        const double x = start + static_cast<double>(i) * slot;
        const double cx = centre(i);

        // Segments are stacked upwards from the axis in the order of tagSegments.
        double stackTop = bottom;
        for (const ReportDayTagSegment& segment : bar.tagSegments) {
            const double h = segment.hours / scale * kChartHeight;
            // A segment under one point is skipped without moving stackTop, so the next one closes
            // the gap. At a scale of 8 hours that is less than 2.7 minutes.
            if (h < 1)
                continue;
            const QString color = segment.tagColor.value_or(QStringLiteral("#888888"));
            stackTop = stackTop - h;
            builder.addEmpty(n("rect"),
                             {A{n("x"), SVGBuilder::number(x)}, A{n("y"), SVGBuilder::number(stackTop)},
                              A{n("width"), SVGBuilder::number(slot)}, A{n("height"), SVGBuilder::number(h)},
                              A{n("fill"), color}, A{n("fill-opacity"), QStringLiteral("0.3")}});
            // Two lines in the full colour mark the segment's top and left edges over the pale
            // fill.
            builder.addEmpty(n("line"),
                             {A{n("x1"), SVGBuilder::number(x)}, A{n("y1"), SVGBuilder::number(stackTop)},
                              A{n("x2"), SVGBuilder::number(x + slot)},
                              A{n("y2"), SVGBuilder::number(stackTop)}, A{n("stroke"), color},
                              A{n("stroke-width"), SVGBuilder::number(1)}});
            builder.addEmpty(n("line"),
                             {A{n("x1"), SVGBuilder::number(x)}, A{n("y1"), SVGBuilder::number(stackTop)},
                              A{n("x2"), SVGBuilder::number(x)}, A{n("y2"), SVGBuilder::number(h + stackTop)},
                              A{n("stroke"), color}, A{n("stroke-width"), SVGBuilder::number(1)}});
            // The slot is 30 only for up to 24 bars. 14 points leave room above and below the size
            // 8 text; at a scale of 8 hours that takes about 37 minutes.
            if (slot >= 30 && h >= 14) {
                const QString text = formatDuration(segment.hours);
                builder.addText(cx - 0.5 * fitter.width(text, 8), 0.5 * h + stackTop + 3, 8, 400,
                                QStringLiteral("#000000"), text);
            }
        }

        // Counting starts at the first bar, which therefore has a label. Labelled centres lie
        // stride * slot apart, the distance labelStride checked against the widest label.
        if (i % stride == 0)
            builder.addText(cx - 0.5 * fitter.width(labels[i], 9), bottom + 12, 9, 400, kGrey, labels[i]);
        // Must repeat the position used for the box above, since the overlap test was made there.
        if (!totals[i].isEmpty())
            builder.addText(cx - 0.5 * fitter.width(totals[i], 9), bottom - barHeight(bar) - 3, 9, 600,
                            QStringLiteral("#333333"), totals[i]);
    }
    // The axis comes after the bars so that it lies over their lower edges.
    builder.addEmpty(
        n("line"), {A{n("x1"), SVGBuilder::number(kLeft)}, A{n("y1"), SVGBuilder::number(bottom)},
                    A{n("x2"), SVGBuilder::number(kRight)}, A{n("y2"), SVGBuilder::number(bottom)},
                    A{n("stroke"), QStringLiteral("#cccccc")}, A{n("stroke-width"), SVGBuilder::number(1)}});
    // The date labels have their baseline 12 below the axis; the rest separates them from the
    // notes.
    return bottom + 30;
}

// Centred on the page at a fixed height, independent of how far the notes reach.
void SVGReportRenderer::renderFooter(SVGBuilder& builder) const {
    const QString text = footerText();
    builder.addText((kPageWidth - ReportTextFitter(m_measurer).width(text, 10)) * 0.5, 565, 10, 400,
                    QStringLiteral("#999999"), text);
}

// Minutes are cut, not rounded, so 0.999 hours gives "59m" and never "60m"; exactly one hour gives
// "1.0h". The check for finite values must come first, because converting infinity or NaN to an
// integer is undefined.
QString SVGReportRenderer::formatDuration(double hours) {
    if (!std::isfinite(hours))
        return QStringLiteral("0m");
    if (hours >= 1)
        return oneDecimal(hours) + QLatin1Char('h');
    return QString::number(static_cast<long long>(std::trunc(hours * 60))) + QLatin1Char('m');
}

QString SVGReportRenderer::footerText() {
    return QStringLiteral("Generated by quorva.dev");
}

} // namespace quorva
