#pragma once

#include "shared/reports/ReportDataBuilder.h"
#include "shared/reports/ReportLocale.h"
#include "shared/reports/ReportPageConverter.h"
#include "shared/reports/ReportServiceProtocol.h"
#include "shared/reports/TextMeasurer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorva {

// The report service: builds the report data, renders the SVG and converts it to PDF or PNG, all
// off the calling thread. One page converter is created on the first conversion and reused by every
// later one on its own thread, so conversions of one service run one after the other. A conversion
// that makes no progress for a whole timeout (its converter's thread uses no CPU time in it) fails
// with "Report rendering failed: Navigation timeout", however long it has run before; a slow
// machine never fails it. Whichever comes first of result, failure and timeout decides, and later
// outcomes are dropped.
class RsvgReportService : public ReportServiceProtocol {
public:
    using ConverterFactory = std::function<std::unique_ptr<ReportPageConverter>()>;

    struct Environment {
        // The machine's locale and time zone at each report when absent: they may change while the
        // app runs.
        std::optional<ReportLocale> locale;
        // The shared HarfBuzz measurer when null; must outlive the service.
        const TextMeasurer* measurer = nullptr;
        ReportDataBuilder::Clock now;
        // An RsvgPageConverter when empty.
        ConverterFactory makeConverter;
        std::chrono::milliseconds timeout{5000};
    };

    RsvgReportService();
    explicit RsvgReportService(Environment environment);
    ~RsvgReportService() override;

    RsvgReportService(const RsvgReportService&) = delete;
    RsvgReportService& operator=(const RsvgReportService&) = delete;

    using ReportServiceProtocol::generatePDF;
    using ReportServiceProtocol::generatePNG;
    using ReportServiceProtocol::generateSVG;

    QFuture<QByteArray> generatePDF(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                    const ReportOptions& options, ImageProvider imageProvider) override;
    QFuture<QByteArray> generateSVG(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                    const ReportOptions& options, ImageProvider imageProvider) override;
    QFuture<QByteArray> generatePNG(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                    const ReportOptions& options, ImageProvider imageProvider) override;

private:
    enum class Output { Svg, Pdf, Png };
    struct Shared;

    QFuture<QByteArray> generate(Output output, const QList<TimeRecord>& records, const QList<Tag>& tags,
                                 const ReportOptions& options, ImageProvider imageProvider);

    std::shared_ptr<Shared> m_shared;
};

} // namespace quorva
