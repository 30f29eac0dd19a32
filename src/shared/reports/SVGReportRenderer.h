#pragma once

#include "shared/reports/HarfBuzzTextMeasurer.h"
#include "shared/reports/ReportData.h"
#include "shared/reports/ReportImageProviderProtocol.h"
#include "shared/reports/ReportLocale.h"
#include "shared/reports/TextMeasurer.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace quorva {

class SVGBuilder;
class ReportTextFitter;

// Draws a report as one SVG page of 842 x 595 points: header with legend, a bar chart of hours per
// day stacked by tag, the notes columns and a footer. Never fails: what does not fit is shortened or
// left out. Over long ranges the chart's bars become weeks, months or years, its date labels are
// drawn every few bars and totals that would overlap other text are left out, so no two texts
// overlap however long the range.
class SVGReportRenderer {
public:
    static constexpr double kPageWidth = 842;
    static constexpr double kPageHeight = 595;
    // Images per report; they are all requested at once.
    static constexpr int kMaxImages = 8;

    explicit SVGReportRenderer(const TextMeasurer& measurer = HarfBuzzTextMeasurer::shared(),
                               ReportLocale locale = ReportLocale::system());

    // Without images.
    QString render(const ReportData& data) const;
    // Loads the images of the first commented records first, concurrently, then lays out the page.
    // Blocks until every load has answered; call it off the UI thread.
    QString render(const ReportData& data, ReportImageProviderProtocol& imageProvider) const;

    // The images the report asks for: the notes' images in order, at most kMaxImages.
    static QList<ReportImageKey> imageReferences(const ReportData& data);
    static ReportImageMap loadImages(const ReportData& data, ReportImageProviderProtocol& imageProvider);

    QString renderInternal(const ReportData& data, const ReportImageMap& images) const;

    // Hours as "2.5h" from one hour on, else whole minutes as "59m"; independent of the locale.
    static QString formatDuration(double hours);
    static QString footerText();

private:
    // Both add the boxes of the texts they draw to `taken`; the chart leaves out any optional text
    // (a bar's total) that would overlap one already there.
    double renderHeader(SVGBuilder& builder, const ReportData& data, double y, QList<QRectF>& taken) const;
    double renderTimeSeriesChart(SVGBuilder& builder, const QList<ReportDayItem>& dayItems, double y,
                                 QList<QRectF>& taken) const;
    void renderFooter(SVGBuilder& builder) const;

    const TextMeasurer& m_measurer;
    ReportLocale m_locale;
};

} // namespace quorva
