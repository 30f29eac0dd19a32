#include "shared/reports/SVGReportRenderer.h"

#include "shared/reports/IcuDateFormat.h"
#include "shared/reports/ReportNotesColumns.h"
#include "shared/reports/ReportTextFitter.h"
#include "shared/reports/SVGBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>
#include <vector>

namespace quorva {
namespace {

constexpr double kLeft = 40;
constexpr double kRight = SVGReportRenderer::kPageWidth - 40;
constexpr double kHeaderTop = 40;
constexpr double kChartHeight = 180;
// Up to 24 days get 30-point slots; longer ranges share this width, so their bars start at x 60.
constexpr double kChartWidth = 742;
constexpr int kLegendRows = 6;

const QString kInk = QStringLiteral("#1a1a1a");
const QString kGrey = QStringLiteral("#666666");

// "%.1f" as the C library writes it (ties to even on the exact binary value), never with the
// user's decimal separator.
QString oneDecimal(double value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

using A = SVGBuilder::Attribute;
QLatin1StringView n(const char* name) {
    return QLatin1StringView(name);
}

} // namespace

SVGReportRenderer::SVGReportRenderer(const TextMeasurer& measurer, ReportLocale locale)
    : m_measurer(measurer), m_locale(std::move(locale)) {}

QString SVGReportRenderer::render(const ReportData& data) const {
    return renderInternal(data, {});
}

QString SVGReportRenderer::render(const ReportData& data, ReportImageProviderProtocol& imageProvider) const {
    return renderInternal(data, loadImages(data, imageProvider));
}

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
    for (size_t i = 0; i < loads.size(); ++i) {
        if (std::optional<QByteArray> bytes = loads[i].get())
            images.insert(references[static_cast<qsizetype>(i)], *bytes);
    }
    return images;
}

QString SVGReportRenderer::renderInternal(const ReportData& data, const ReportImageMap& images) const {
    SVGBuilder builder(kPageWidth, kPageHeight);
    builder.addEmpty(n("rect"), {A{n("x"), SVGBuilder::number(0)}, A{n("y"), SVGBuilder::number(0)},
                                 A{n("width"), SVGBuilder::number(kPageWidth)},
                                 A{n("height"), SVGBuilder::number(kPageHeight)},
                                 A{n("fill"), QStringLiteral("white")}});
    double y = renderHeader(builder, data, kHeaderTop);
    if (!data.dayItems.isEmpty())
        y = renderTimeSeriesChart(builder, data.dayItems, y);
    if (!data.commentItems.isEmpty()) {
        const ReportTextFitter fitter(m_measurer);
        ReportNotesColumns(fitter).render(builder, data.commentItems, y, images);
    }
    renderFooter(builder);
    return builder.build();
}

double SVGReportRenderer::renderHeader(SVGBuilder& builder, const ReportData& data, double y0) const {
    const ReportTextFitter fitter(m_measurer);
    builder.addText(kLeft, y0 + 24, 24, 700, kInk, data.title);
    builder.addText(kLeft, y0 + 24 + 8 + 14, 14, 400, kGrey, data.dateRange);
    const QString total = QStringLiteral("Total: ") + oneDecimal(data.totalHours) + QLatin1Char('h');
    builder.addText(kRight - fitter.boldWidth(total, 12), y0 + 10 + 10, 12, 700, kInk, total);

    QList<ReportChartItem> legend = data.chartData;
    std::stable_sort(legend.begin(), legend.end(),
                     [](const ReportChartItem& a, const ReportChartItem& b) { return a.hours > b.hours; });
    for (qsizetype row = 0; row < std::min<qsizetype>(legend.size(), kLegendRows); ++row) {
        const ReportChartItem& item = legend[row];
        const double base = y0 + 10 + 18 + 14 * static_cast<double>(row);
        builder.addEmpty(n("circle"),
                         {A{n("cx"), SVGBuilder::number(686)}, A{n("cy"), SVGBuilder::number(base + 5)},
                          A{n("r"), SVGBuilder::number(4)}, A{n("fill"), item.color}});
        const QString label = item.tag + QStringLiteral(" (") + oneDecimal(item.hours) + QStringLiteral("h)");
        builder.addText(694, base + 9, 10, 400, kGrey, fitter.truncate(label, 100, 10));
    }
    return y0 + 60;
}

double SVGReportRenderer::renderTimeSeriesChart(SVGBuilder& builder, const QList<ReportDayItem>& dayItems,
                                                double y0) const {
    const ReportTextFitter fitter(m_measurer);
    const double top = y0 + 20;
    builder.addText(kLeft, top - 5, 14, 700, kInk, QStringLiteral("Hours by Day"));
    const double bottom = top + kChartHeight;

    double largest = 1;
    for (const ReportDayItem& day : dayItems)
        largest = std::max(largest, day.totalHours);
    const double scale = std::ceil(largest);

    const auto count = static_cast<double>(dayItems.size());
    const double slot = std::min(30.0, kChartWidth / count);
    const double start = kRight - count * slot;
    const IcuDateFormat labelFormat =
        IcuDateFormat::pattern(dayItems.size() <= 7 ? QStringLiteral("EEE d") : QStringLiteral("d"),
                               m_locale.icuLocaleId(), m_locale.timeZone());

    for (qsizetype i = 0; i < dayItems.size(); ++i) {
        const ReportDayItem& day = dayItems[i];
        const double x = start + static_cast<double>(i) * slot;
        const double cx = x + 0.5 * slot;
        const double barHeight = std::max(day.totalHours / scale * kChartHeight, 1.0);

        double stackTop = bottom;
        for (const ReportDayTagSegment& segment : day.tagSegments) {
            const double h = segment.hours / scale * kChartHeight;
            if (h < 1)
                continue;
            const QString color = segment.tagColor.value_or(QStringLiteral("#888888"));
            stackTop = stackTop - h;
            builder.addEmpty(n("rect"),
                             {A{n("x"), SVGBuilder::number(x)}, A{n("y"), SVGBuilder::number(stackTop)},
                              A{n("width"), SVGBuilder::number(slot)}, A{n("height"), SVGBuilder::number(h)},
                              A{n("fill"), color}, A{n("fill-opacity"), QStringLiteral("0.3")}});
            builder.addEmpty(n("line"),
                             {A{n("x1"), SVGBuilder::number(x)}, A{n("y1"), SVGBuilder::number(stackTop)},
                              A{n("x2"), SVGBuilder::number(x + slot)},
                              A{n("y2"), SVGBuilder::number(stackTop)}, A{n("stroke"), color},
                              A{n("stroke-width"), SVGBuilder::number(1)}});
            builder.addEmpty(n("line"),
                             {A{n("x1"), SVGBuilder::number(x)}, A{n("y1"), SVGBuilder::number(stackTop)},
                              A{n("x2"), SVGBuilder::number(x)}, A{n("y2"), SVGBuilder::number(h + stackTop)},
                              A{n("stroke"), color}, A{n("stroke-width"), SVGBuilder::number(1)}});
            if (slot >= 30 && h >= 14) {
                const QString text = formatDuration(segment.hours);
                builder.addText(cx - 0.5 * fitter.width(text, 8), 0.5 * h + stackTop + 3, 8, 400,
                                QStringLiteral("#000000"), text);
            }
        }

        const QString label = labelFormat.format(day.date);
        builder.addText(cx - 0.5 * fitter.width(label, 9), bottom + 12, 9, 400, kGrey, label);
        if (day.totalHours >= 0.1) {
            const QString total = formatDuration(day.totalHours);
            builder.addText(cx - 0.5 * fitter.width(total, 9), bottom - barHeight - 3, 9, 600,
                            QStringLiteral("#333333"), total);
        }
    }
    builder.addEmpty(
        n("line"), {A{n("x1"), SVGBuilder::number(kLeft)}, A{n("y1"), SVGBuilder::number(bottom)},
                    A{n("x2"), SVGBuilder::number(kRight)}, A{n("y2"), SVGBuilder::number(bottom)},
                    A{n("stroke"), QStringLiteral("#cccccc")}, A{n("stroke-width"), SVGBuilder::number(1)}});
    return bottom + 30;
}

void SVGReportRenderer::renderFooter(SVGBuilder& builder) const {
    const QString text = footerText();
    builder.addText((kPageWidth - ReportTextFitter(m_measurer).width(text, 10)) * 0.5, 565, 10, 400,
                    QStringLiteral("#999999"), text);
}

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
