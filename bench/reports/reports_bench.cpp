// A year of records: 3,650 of them (ten a day) on eight tags, 200 with a comment and images; and
// five years of the same (18,260 records) for the PDF of a long range, with the process's resident
// memory before and after (goals: at most 1 s, memory back after).
#include "shared/reports/DefaultExportService.h"
#include "shared/reports/ReportDataBuilder.h"
#include "shared/reports/RsvgPageConverter.h"
#include "shared/reports/RsvgReportService.h"
#include "shared/reports/SVGReportRenderer.h"
#include "shared/reports/TogglImportService.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QTimeZone>

#include <unistd.h>

#include <algorithm>

using namespace quorva;

namespace {

const QTimeZone kZone("Europe/Berlin");
const QDateTime kYearStart(QDate(2025, 1, 1), QTime(0, 0), kZone);

// Pads n to twelve decimal digits. Records use their index and tags start at 100000, so the two
// share no identifier while there are at most 100,000 records.
QUuid idFor(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

struct Year {
    QList<Tag> tags;
    QList<TimeRecord> records;
    ReportOptions options;
};

// Built on the first call and kept for the rest of the process, so the cases share the same lists.
const Year& year() {
    static const Year data = [] {
        Year y;
        for (int t = 0; t < 8; ++t)
            y.tags.append(Tag(idFor(100000 + t), QStringLiteral("Project %1").arg(t),
                              QStringLiteral("#%1").arg(0x224466 + t * 0x101010, 6, 16, QLatin1Char('0')),
                              kYearStart, false));
        for (int i = 0; i < 3650; ++i) {
            // Ten starts a day, 50 minutes apart from 08:00 to 15:30, each lasting 40 to 70
            // minutes, so some run into the next. The seconds count from midnight: on 30 March,
            // when clocks go forward, the starts read an hour later.
            const QDateTime start = kYearStart.addDays(i / 10).addSecs(8 * 3600 + (i % 10) * 3000);
            std::optional<QString> comment;
            QStringList images;
            // There are 203 multiples of 18 below 3,650; the second test drops 3600, 3618 and
            // 3636, which leaves exactly 200.
            if (i % 18 == 0 && i / 18 < 200) {
                comment = QStringLiteral(
                              "Reviewed the quarterly numbers with the team, wrote up the follow-ups and "
                              "sent the notes round (%1)")
                              .arg(i);
                images = {QStringLiteral("photo-%1-a.png").arg(i), QStringLiteral("photo-%1-b.png").arg(i)};
            }
            y.records.append(TimeRecord(idFor(i), start, start.addSecs(2400 + (i % 7) * 300),
                                        i % 9 == 8 ? std::nullopt : std::optional<QUuid>(y.tags[i % 8].id()),
                                        comment, images, {}));
        }
        // The range runs to the last second of the year. The last record, 3649, starts on 31
        // December at 15:30 and ends at 16:20, so all of them lie inside.
        y.options = {{kYearStart, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), kZone)},
                     std::nullopt,
                     true,
                     QStringLiteral("Time Report")};
        return y;
    }();
    return data;
}

const ReportLocale& locale() {
    static const ReportLocale value(QStringLiteral("en_US"), kZone);
    return value;
}

// A photo-sized PNG (the 2x page of a small report), as the image every note asks for.
const QByteArray& photo() {
    static const QByteArray bytes = [] {
        ReportData data;
        data.title = QStringLiteral("Photo");
        data.dayItems = {{kYearStart, 3, {{QStringLiteral("A"), QStringLiteral("#cc3366"), 3}}}};
        return RsvgPageConverter().toPNG(
            SVGReportRenderer(HarfBuzzTextMeasurer::shared(), locale()).render(data));
    }();
    return bytes;
}

// Hands out the one photo whatever image name and record are asked for. QByteArray shares its
// data, so handing it out copies no image bytes and reads no disk.
class MemoryImages : public ReportImageProviderProtocol {
public:
    std::optional<QByteArray> loadImageData(const QString&, const QUuid&) override { return photo(); }
};

// Keeps no result between calls, so a loop over it builds the report anew each time.
ReportData buildYear() {
    return ReportDataBuilder::build(year().records, year().tags, year().options, locale());
}

// Rendered once, with the images, so that the conversion cases can time the converter alone.
const QString& yearSvg() {
    static const QString svg = [] {
        MemoryImages images;
        return SVGReportRenderer(HarfBuzzTextMeasurer::shared(), locale()).render(buildYear(), images);
    }();
    return svg;
}

void BM_BuildReportData(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(buildYear());
}

void BM_RenderSVGWithImages(benchmark::State& state) {
    const ReportData data = buildYear();
    MemoryImages images;
    // Called for its side effect: the PNG is made here, before the loop, and not within the first
    // timed round.
    photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SVGReportRenderer(HarfBuzzTextMeasurer::shared(), locale()).render(data, images));
    // Counts UTF-8 bytes, where QString::size() would count UTF-16 units. The text comes from
    // yearSvg(), so a first rendering there falls outside the timed loop.
    state.counters["svg_bytes"] = static_cast<double>(yearSvg().toUtf8().size());
}

// The process's first conversion also loads fonts and builds the layout caches: reported apart as
// first_ms; the timed loop is the steady state of a converter that is reused.
double firstConversionMs(RsvgPageConverter& converter, const QString& svg, bool pdf) {
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(pdf ? converter.toPDF(svg) : converter.toPNG(svg));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void BM_ConvertToPDF(benchmark::State& state) {
    RsvgPageConverter converter;
    // Fetched before the first conversion, so that rendering the SVG does not count towards
    // first_ms.
    const QString& svg = yearSvg();
    state.counters["first_ms"] = firstConversionMs(converter, svg, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.toPDF(svg));
    state.counters["pdf_bytes"] = static_cast<double>(converter.toPDF(svg).size());
}

void BM_ConvertToPNG(benchmark::State& state) {
    RsvgPageConverter converter;
    const QString& svg = yearSvg();
    state.counters["first_ms"] = firstConversionMs(converter, svg, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.toPNG(svg));
    state.counters["png_bytes"] = static_cast<double>(converter.toPNG(svg).size());
}

// The whole service path as the export sheet uses it: build, render, convert, off the caller's thread.
void BM_ServicePDF(benchmark::State& state) {
    RsvgReportService::Environment environment;
    environment.locale = locale();
    RsvgReportService service(environment);
    auto images = std::make_shared<MemoryImages>();
    photo();
    for (auto _ : state) {
        QFuture<QByteArray> pdf = service.generatePDF(year().records, year().tags, year().options, images);
        pdf.waitForFinished();
        benchmark::DoNotOptimize(pdf.result());
    }
}

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident set in pages: 25,600 pages of 4,096 bytes make 100
    // MB. A missing field reads as 0.
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Works on a copy of year(), which keeps its tags and title; the shared original stays unchanged.
const Year& fiveYears() {
    static const Year data = [] {
        Year y = year();
        y.records.clear();
        // With the leap day of 2028, the years 2025 to 2029 have 1,826 days, and ten records a day
        // make 18,260. Comments have no cap here, so 1,015 records carry one, and none has images.
        for (int i = 0; i < 5 * 3652; ++i) {
            const QDateTime start = kYearStart.addDays(i / 10).addSecs(8 * 3600 + (i % 10) * 3000);
            y.records.append(TimeRecord(
                idFor(i), start, start.addSecs(2400 + (i % 7) * 300),
                i % 9 == 8 ? std::nullopt : std::optional<QUuid>(y.tags[i % 8].id()),
                i % 18 == 0 ? std::optional<QString>(QStringLiteral("Reviewed the numbers")) : std::nullopt,
                {}, {}));
        }
        y.options.dateRange = {kYearStart, QDateTime(QDate(2029, 12, 31), QTime(23, 59, 59), kZone)};
        return y;
    }();
    return data;
}

// The export sheet's PDF of five years, through the service; rss_before_mb is the process before the
// first report, rss_after_mb after the last one has been delivered and dropped.
void BM_ServicePDFFiveYears(benchmark::State& state) {
    const Year& data = fiveYears();
    RsvgReportService::Environment environment;
    environment.locale = locale();
    RsvgReportService service(environment);
    // Read once the data and the service exist, so the input records belong to the baseline and
    // not to the growth.
    const double before = residentMegabytes();
    double peak = 0;
    for (auto _ : state) {
        QFuture<QByteArray> pdf = service.generatePDF(data.records, data.tags, data.options);
        pdf.waitForFinished();
        benchmark::DoNotOptimize(pdf.result());
        // Sampled once a round, when the job has finished and pdf still holds its bytes.
        peak = std::max(peak, residentMegabytes());
    }
    // The pool job lets go of its copies just after delivering.
    QThreadPool::globalInstance()->waitForDone();
    state.counters["rss_before_mb"] = before;
    state.counters["rss_peak_mb"] = peak;
    state.counters["rss_after_mb"] = residentMegabytes();
}

// The benchmark argument is cast straight to the layout, so each registered Arg has to be a value
// of CSVLayout.
void BM_ExportCSV(benchmark::State& state) {
    const DefaultExportService exporter(kZone);
    ExportOptions options{year().options.dateRange,
                          std::nullopt,
                          true,
                          true,
                          ExportOptions::everyColumn(),
                          QStringLiteral("yyyy-MM-dd"),
                          QStringLiteral("HH:mm"),
                          static_cast<ExportOptions::CSVLayout>(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter.exportToCSV(year().records, year().tags, options));
}

void BM_ImportToggl(benchmark::State& state) {
    ExportOptions options{year().options.dateRange,
                          std::nullopt,
                          true,
                          true,
                          ExportOptions::everyColumn(),
                          QStringLiteral("yyyy-MM-dd"),
                          QStringLiteral("HH:mm"),
                          ExportOptions::CSVLayout::Toggl};
    // The input is the exporter's own Toggl layout, made before the loop so that only parsing is
    // timed. Both sides get the same zone, as the date and time formats carry no offset.
    const QString csv =
        QString::fromUtf8(DefaultExportService(kZone).exportToCSV(year().records, year().tags, options));
    const TogglImportService importer(kZone);
    for (auto _ : state)
        benchmark::DoNotOptimize(importer.parse(csv, {}));
}

} // namespace

BENCHMARK(BM_BuildReportData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSVGWithImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToPDF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToPNG)->Unit(benchmark::kMillisecond);
// Real time is used because the calling thread mostly waits: its own CPU time would leave out the
// work done on the other thread.
BENCHMARK(BM_ServicePDF)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
// The fixed count means that the memory figures always follow the same number of reports, with no
// trial runs before them.
BENCHMARK(BM_ServicePDFFiveYears)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportCSV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportToggl)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
