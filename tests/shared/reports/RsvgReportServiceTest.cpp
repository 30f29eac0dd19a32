/*
 * Runs the report service from records to SVG, PDF and PNG, and the page converter on its own.
 * await() turns a future into bytes or an error text, so success and failure are checked the same
 * way. Tests start from environment() and replace what they need: ScriptedConverter and
 * BusyConverter stand in where timing, failures or the number of converters matter. The PDF checks
 * run the command line tools pdfinfo, pdftotext and pdffonts, which must be installed.
 */
#include "shared/reports/RsvgReportService.h"
#include "shared/reports/ReportDataBuilder.h"
#include "shared/reports/ReportError.h"
#include "shared/reports/RsvgPageConverter.h"
#include "shared/reports/SVGReportRenderer.h"

#include "ReportTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

using namespace quorva;
using namespace quorva::testing;
using namespace std::chrono_literals;

namespace {

const FakeTextMeasurer kMeasurer;
const QDateTime kNow = at(berlin(), 2025, 3, 10, 12);

// A 2 x 2 red PNG.
const QByteArray kRedPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DwHwyBNAMDAIhvBvrOJ6e3AAAAAElFTkSuQmCC");

struct Outcome {
    QByteArray bytes;
    QString error;
};

// Blocks until the future is done. A stored exception is thrown again here, in the calling thread;
// ReportError is caught first so that its own description is used and not what().
Outcome await(QFuture<QByteArray> future) {
    try {
        future.waitForFinished();
        return {future.result(), {}};
    } catch (const ReportError& error) {
        return {{}, error.errorDescription()};
    } catch (const std::exception& error) {
        return {{}, QString::fromUtf8(error.what())};
    }
}

const Tag kWork = tag(1, "Work", "#3366cc");

QList<TimeRecord> records() {
    return {record(1, at(berlin(), 2025, 3, 3, 9), at(berlin(), 2025, 3, 3, 12), kWork.id(),
                   QString("Planning the week"), {"red.png"}),
            record(2, at(berlin(), 2025, 3, 4, 10), at(berlin(), 2025, 3, 4, 11, 30), std::nullopt,
                   QString("Support"))};
}

ReportOptions options() {
    return {
        {at(berlin(), 2025, 3, 1), at(berlin(), 2025, 3, 7, 23, 59, 59)}, std::nullopt, true, "Time Report"};
}

RsvgReportService::Environment environment() {
    // What a test leaves unset keeps the service's default, the converter among it, so tests
    // without makeConverter run the default one.
    RsvgReportService::Environment env;
    env.locale = usEnglishInBerlin();
    env.now = [] { return kNow; };
    return env;
}

class RedImages : public ReportImageProviderProtocol {
public:
    std::optional<QByteArray> loadImageData(const QString&, const QUuid&) override { return kRedPng; }
};

// A program that cannot be started gives an empty string, which makes the checks for expected text
// fail. Standard error is not returned.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page converter double: counts, waits, fails on request.
class ScriptedConverter : public ReportPageConverter {
public:
    // Only the first call sleeps for firstDelay, so a later one on the same object answers at
    // once. With a failure text set, calls throw instead of returning bytes.
    explicit ScriptedConverter(std::chrono::milliseconds firstDelay = 0ms, QString failure = {})
        : m_firstDelay(firstDelay), m_failure(std::move(failure)) {}

    QByteArray toPDF(const QString& svg) override { return answer("PDF:" + svg.left(4)); }
    QByteArray toPNG(const QString& svg) override { return answer("PNG:" + svg.left(4)); }

private:
    QByteArray answer(const QString& bytes) {
        if (m_calls++ == 0)
            std::this_thread::sleep_for(m_firstDelay);
        if (!m_failure.isEmpty())
            throw ReportError::renderingFailed(m_failure);
        return bytes.toUtf8();
    }

    std::chrono::milliseconds m_firstDelay;
    QString m_failure;
    int m_calls = 0;
};

// A converter on a slow or crowded machine: it works, using CPU time, for longer than the timeout.
class BusyConverter : public ReportPageConverter {
public:
    explicit BusyConverter(std::chrono::milliseconds work) : m_work(work) {}
    QByteArray toPDF(const QString& svg) override { return work("PDF:" + svg.left(4)); }
    QByteArray toPNG(const QString& svg) override { return work("PNG:" + svg.left(4)); }

private:
    // Reads the clock after each 10,000 additions. volatile keeps the compiler from removing the
    // loop, which has to use real processor time, unlike the sleep in ScriptedConverter.
    QByteArray work(const QString& bytes) {
        const auto until = std::chrono::steady_clock::now() + m_work;
        volatile std::uint64_t sum = 0;
        while (std::chrono::steady_clock::now() < until)
            for (int i = 0; i < 10000; ++i)
                sum = sum + std::uint64_t(i);
        return bytes.toUtf8();
    }

    std::chrono::milliseconds m_work;
};

} // namespace

TEST(RsvgReportService, ALongConversionThatKeepsWorkingIsNeverTimedOut) {
    RsvgReportService::Environment env = environment();
    // The work takes four times the timeout and must still succeed.
    // TimeoutWinsAndTheLateResultIsDropped also overruns its limit but sleeps, and must fail:
    // together they require the timeout to tell work from standing still.
    env.timeout = 300ms;
    env.makeConverter = [] { return std::make_unique<BusyConverter>(1200ms); };
    RsvgReportService service(env);
    const Outcome slow = await(service.generatePDF(records(), {kWork}, options()));
    EXPECT_EQ(slow.error, "");
    EXPECT_EQ(slow.bytes, "PDF:<svg");
}

TEST(RsvgReportService, PdfIsOnePageWithRealTextAndEmbeddedFonts) {
    RsvgReportService service(environment());
    const Outcome pdf =
        await(service.generatePDF(records(), {kWork}, options(), std::make_shared<RedImages>()));
    ASSERT_TRUE(pdf.error.isEmpty()) << pdf.error.toStdString();
    ASSERT_TRUE(pdf.bytes.startsWith("%PDF-"));

    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf.bytes);
    // Closed before the tools run, so that buffered bytes are written out when they open the path.
    file.close();

    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+842 x 595 pts"))) << info.toStdString();
    const QString text = run("pdftotext", {path, "-"});
    EXPECT_TRUE(text.contains("Time Report")) << text.toStdString();
    EXPECT_TRUE(text.contains("Planning the week"));
    const QString fonts = run("pdffonts", {path});
    EXPECT_TRUE(fonts.contains("NimbusSans")) << fonts.toStdString();
    // pdffonts lists the columns emb, sub and uni, then the object number. A no followed by two
    // more yes or no values is therefore in the emb column and means a font that is not embedded.
    // Empty output would match nothing, which is why a font name is required first.
    EXPECT_FALSE(fonts.contains(QRegularExpression(" no\\s+(yes|no)\\s+(yes|no)\\s+\\d+")))
        << fonts.toStdString();
}

TEST(RsvgReportService, PngIsThePageAtTwiceItsSize) {
    RsvgReportService service(environment());
    const Outcome png =
        await(service.generatePNG(records(), {kWork}, options(), std::make_shared<RedImages>()));
    ASSERT_TRUE(png.error.isEmpty()) << png.error.toStdString();
    ASSERT_TRUE(png.bytes.startsWith("\x89PNG\r\n\x1a\n"));
    // Bytes go through quint8 because char may be signed: 1684 is 00 00 06 94 in hex, and 94 would
    // otherwise turn negative and set the upper bits.
    const auto bigEndian = [&](int offset) {
        return (static_cast<quint8>(png.bytes[offset]) << 24) |
               (static_cast<quint8>(png.bytes[offset + 1]) << 16) |
               (static_cast<quint8>(png.bytes[offset + 2]) << 8) | static_cast<quint8>(png.bytes[offset + 3]);
    };
    // A PNG has 8 signature bytes, then the length and type of its first chunk, 4 bytes each, so
    // the width is at 16 and the height at 20. 842 and 595 doubled are 1684 and 1190.
    EXPECT_EQ(bigEndian(16), 1684);
    EXPECT_EQ(bigEndian(20), 1190);
}

TEST(RsvgReportService, SvgIsTheRenderersText) {
    RsvgReportService::Environment env = environment();
    // Text widths affect the layout, so the service must measure as the expected page does, which
    // is put together below from ReportDataBuilder and SVGReportRenderer with the same clock and
    // locale.
    env.measurer = &kMeasurer;
    RsvgReportService service(env);
    const ReportData data = ReportDataBuilder::build(records(), {kWork}, options(), *env.locale, env.now);
    const QString expected = SVGReportRenderer(kMeasurer, *env.locale).render(data);
    EXPECT_EQ(await(service.generateSVG(records(), {kWork}, options())).bytes, expected.toUtf8());
    // An explicit null provider must give the same page as the argument left out.
    EXPECT_EQ(await(service.generateSVG(records(), {kWork}, options(), nullptr)).bytes, expected.toUtf8());
}

TEST(RsvgReportService, OneConverterServesEveryConversion) {
    // Atomic because the factory may run on another thread, and declared before the service so
    // that it outlives the lambda that refers to it.
    std::atomic<int> created = 0;
    RsvgReportService::Environment env = environment();
    env.makeConverter = [&created] {
        ++created;
        return std::make_unique<ScriptedConverter>();
    };
    RsvgReportService service(env);
    EXPECT_EQ(await(service.generatePDF(records(), {kWork}, options())).bytes, "PDF:<svg");
    EXPECT_EQ(await(service.generatePNG(records(), {kWork}, options())).bytes, "PNG:<svg");
    EXPECT_EQ(await(service.generateSVG(records(), {kWork}, options())).error, "");
    EXPECT_EQ(created, 1);
}

TEST(RsvgReportService, TimeoutWinsAndTheLateResultIsDropped) {
    RsvgReportService::Environment env = environment();
    env.timeout = 600ms;
    // A converter made here sleeps on its first call. If the timeout led to a new one, the PNG
    // below would sleep 1000 ms again and time out too, so its success shows that the same object
    // is still in use. The first sleep has about 400 ms left when the error arrives, less than
    // another 600 ms limit.
    env.makeConverter = [] { return std::make_unique<ScriptedConverter>(1000ms); };
    RsvgReportService service(env);
    const Outcome late = await(service.generatePDF(records(), {kWork}, options()));
    EXPECT_EQ(late.error, "Report rendering failed: Navigation timeout");
    EXPECT_TRUE(late.bytes.isEmpty());
    // The converter survives and serves the next conversion.
    EXPECT_EQ(await(service.generatePNG(records(), {kWork}, options())).bytes, "PNG:<svg");
}

TEST(RsvgReportService, FailuresCarryTheirMessages) {
    RsvgReportService::Environment failing = environment();
    failing.makeConverter = [] {
        return std::make_unique<ScriptedConverter>(0ms, "Could not load the page");
    };
    RsvgReportService failingService(failing);
    EXPECT_EQ(await(failingService.generatePDF(records(), {kWork}, options())).error,
              "Report rendering failed: Could not load the page");

    RsvgReportService::Environment none = environment();
    // A factory that returns null must end in an error the caller can read, not in a call through
    // the null pointer.
    none.makeConverter = [] { return std::unique_ptr<ReportPageConverter>(); };
    RsvgReportService noConverter(none);
    EXPECT_EQ(await(noConverter.generatePNG(records(), {kWork}, options())).error,
              "Report rendering failed: Failed to create WebView");
    // SVG needs no converter.
    EXPECT_TRUE(await(noConverter.generateSVG(records(), {kWork}, options())).error.isEmpty());
}

TEST(RsvgPageConverter, UnreadableDocumentsFailWithTheRenderingError) {
    RsvgPageConverter converter;
    // Cut off, not XML, and empty. The same converter takes all three, so one failure must not
    // spoil the next call.
    for (const QString& svg : {QString("<svg"), QString("not xml at all"), QString("")}) {
        try {
            converter.toPDF(svg);
            ADD_FAILURE() << "accepted " << svg.toStdString();
        } catch (const ReportError& error) {
            EXPECT_EQ(error.kind(), ReportError::Kind::RenderingFailed);
            EXPECT_TRUE(error.errorDescription().startsWith("Report rendering failed: ")) << error.what();
        }
    }
}

TEST(RsvgPageConverter, LargeImagesDoNotMakeTheReportUnreadable) {
    // Bytes after a PNG's end are ignored by decoders; here they lift the data address past 10 MB.
    const QByteArray image = kRedPng + QByteArray(8 * 1024 * 1024, '\0');
    const QString svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"842\" height=\"595\">"
                        "<image x=\"0\" y=\"0\" width=\"80\" height=\"80\" href=\"data:image/png;base64," +
                        QString::fromLatin1(image.toBase64()) +
                        "\"/><text x=\"10\" y=\"20\">Time Report</text></svg>";
    EXPECT_TRUE(RsvgPageConverter().toPDF(svg).startsWith("%PDF-"));
}

TEST(RsvgPageConverter, BadImagesAreLeftOut) {
    // Another machine's file, a damaged one, or a name pointing outside the document.
    for (const char* href :
         {"file:///etc/passwd", "data:image/png;base64,AAAA", "data:image/jpeg;base64,/9j/4AAQ",
          "data:text/html;base64,PGI+aGk8L2I+", "http://example.invalid/x.png"}) {
        const QString svg = QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"842\" height=\"595\">"
                                    "<image x=\"0\" y=\"0\" width=\"80\" height=\"80\" href=\"%1\"/></svg>")
                                .arg(href);
        // Asks only that a page still comes out: an exception from toPNG() would fail the test.
        EXPECT_TRUE(RsvgPageConverter().toPNG(svg).startsWith("\x89PNG")) << href;
    }
}
