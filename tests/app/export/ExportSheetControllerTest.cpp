/*
 * Runs the export sheet from a chosen selection through report generation to preview, copy, save
 * and share. Most tests use a fake report service and a manual clock, so the bytes, errors and
 * time are set by the test; the last two render real reports. A test opens the sheet, starts an
 * action and waits until generating has ended before it reads any result. The fake's records and
 * options show what the sheet asked for, while the sheet's properties and signals show what the
 * user would get.
 */
#include "app/settings/SettingsTestSupport.h"

#include "app/export/ExportSheetController.h"
#include "shared/reports/ReportError.h"
#include "shared/reports/RsvgReportService.h"
#include "support/Records.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

namespace quorva::test {
namespace {

// Answers with fixed bytes or a fixed error and remembers what it was asked for.
class FakeReportService : public ReportServiceProtocol {
public:
    QByteArray bytes = "<svg/>";
    // When set, this wins over `bytes`. Both are read at the moment of the request, so a test can
    // change them between two actions on the same sheet.
    std::optional<ReportError> failure;
    QList<TimeRecord> askedRecords;
    // Stays empty until the first request, which lets a test tell "never asked" from "asked with
    // default options".
    std::optional<ReportOptions> askedOptions;
    int calls = 0;

    using ReportServiceProtocol::generatePDF;
    using ReportServiceProtocol::generatePNG;
    using ReportServiceProtocol::generateSVG;

    QFuture<QByteArray> generatePDF(const QList<TimeRecord>& records, const QList<Tag>&,
                                    const ReportOptions& options, ImageProvider) override {
        return answer(records, options);
    }
    QFuture<QByteArray> generateSVG(const QList<TimeRecord>& records, const QList<Tag>&,
                                    const ReportOptions& options, ImageProvider) override {
        return answer(records, options);
    }
    QFuture<QByteArray> generatePNG(const QList<TimeRecord>& records, const QList<Tag>&,
                                    const ReportOptions& options, ImageProvider) override {
        return answer(records, options);
    }

private:
    // Shared by the three formats, so the fake's answer does not depend on which one was asked
    // for. The promise is finished before its future is returned: the caller gets a completed
    // future, and an error surfaces when the result is read. The future keeps the shared state
    // alive after the local promise is gone.
    QFuture<QByteArray> answer(const QList<TimeRecord>& records, const ReportOptions& options) {
        ++calls;
        askedRecords = records;
        askedOptions = options;
        QPromise<QByteArray> promise;
        promise.start();
        if (failure)
            promise.setException(std::make_exception_ptr(*failure));
        else
            promise.addResult(bytes);
        promise.finish();
        return promise.future();
    }
};

const QUuid tagA = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const QUuid tagB = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));
const QUuid tagC = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000c}"));

// One hour, from 9 to 10 on the given day of March 2025. The comment doubles as the record's label
// when results are compared.
TimeRecord record(const QString& comment, std::optional<QUuid> tag, int day = 3, QStringList images = {}) {
    return RecordBuilder(local(2025, 3, day, 9), local(2025, 3, day, 10))
        .tagged(tag)
        .commented(comment)
        .withImages(images);
}

// The untagged record stands between "a" and "b", so a filter that lets it through must also keep
// the original order. With the default arguments no filter is set and all four records pass.
ExportSelection march(QSet<QUuid> tags = {}, bool untagged = false) {
    ExportSelection selection;
    selection.records = {record("a", tagA), record("none", std::nullopt), record("b", tagB),
                         record("c", tagC)};
    selection.tags = {Tag(tagA, "Alpha", "#ff0000", local(2025, 1, 1), false),
                      Tag(tagB, "Beta", "#00ff00", local(2025, 1, 1), false),
                      Tag(tagC, "Gamma", "#0000ff", local(2025, 1, 1), true)};
    // The expected file names and the report's date range both come from these two days.
    selection.firstDay = QDate(2025, 3, 1);
    selection.lastDay = QDate(2025, 3, 31);
    selection.selectedTagIds = tags;
    selection.showUntagged = untagged;
    return selection;
}

QStringList comments(const QList<TimeRecord>& records) {
    QStringList list;
    for (const TimeRecord& r : records)
        list.append(r.comment().value_or(QString()));
    return list;
}

// Returns true once `done` holds and false after the timeout. Each round handles events and then
// gives pool threads up to 5 ms, since work may finish on a worker while its result is delivered
// through the event loop. The last processEvents delivers what was queued just before the
// condition became true. The time limit is checked only between rounds, so one long event can
// overrun it.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThreadPool::globalInstance()->waitForDone(5);
    }
    QCoreApplication::processEvents();
    return true;
}

class ExportSheet : public testing::Test {
protected:
    // The test keeps its own share of the service and the clock, so it can change the bytes or
    // advance the time after the sheet was built.
    std::shared_ptr<FakeReportService> reports = std::make_shared<FakeReportService>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(local(2025, 4, 1, 9));
    std::unique_ptr<ExportSheetController> sheet;

    // Replaces any earlier sheet, so a signal spy has to be created after this call. The fake
    // service is kept, along with its bytes and what it remembers.
    void open(ExportSelection selection = march(), std::function<QString()> csv = {}) {
        ExportSheetController::Services services;
        services.reportService = reports;
        services.csvGenerator = std::move(csv);
        services.clock = clock;
        services.timeZone = testZone();
        // True means a viewer took the document, so a PDF preview needs no image in its place.
        services.openDocument = [](const QString&) { return true; };
        sheet = std::make_unique<ExportSheetController>(std::move(selection), std::move(services));
    }

    // Starts the action through a member pointer and waits for it to end. It returns void because
    // ASSERT_TRUE needs that, and a failed assertion leaves only this helper: the calling test
    // goes on.
    void act(void (ExportSheetController::*action)()) {
        (sheet.get()->*action)();
        ASSERT_TRUE(waitUntil([this] { return !sheet->isGenerating(); }));
    }
};

TEST_F(ExportSheet, TagFilterChoosesRecordsAndReportOptions) {
    struct Case {
        const char* name;
        QSet<QUuid> tags;
        bool untagged;
        QStringList passing;
        // No value means no tag filter at all, while an empty set means that no tagged record
        // passes.
        std::optional<QSet<QUuid>> tagIds;
        bool includeUntagged;
    };
    // With nothing chosen, untagged records are included although the flag is false. With only the
    // flag set, the tag set is empty and just "none" passes. With tags A and B, "none" is left out
    // unless the flag is set, and "c" is left out either way.
    const QList<Case> cases = {
        {"no filter", {}, false, {"a", "none", "b", "c"}, std::nullopt, true},
        {"untagged only", {}, true, {"none"}, QSet<QUuid>{}, true},
        {"two tags", {tagA, tagB}, false, {"a", "b"}, QSet<QUuid>{tagA, tagB}, false},
        {"two tags and untagged", {tagA, tagB}, true, {"a", "none", "b"}, QSet<QUuid>{tagA, tagB}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(march(c.tags, c.untagged));
        act(&ExportSheetController::preview);
        EXPECT_EQ(comments(reports->askedRecords), c.passing);
        // The lines below dereference the options, so the test has to stop here if nothing was
        // asked.
        ASSERT_TRUE(reports->askedOptions);
        EXPECT_EQ(reports->askedOptions->tagIds, c.tagIds);
        EXPECT_EQ(reports->askedOptions->includeUntagged, c.includeUntagged);
        EXPECT_EQ(reports->askedOptions->title, "Time Report");
        EXPECT_EQ(reports->askedOptions->dateRange.lowerBound, local(2025, 3, 1));
        // The range runs to the last moment of 31 March in the test's zone, so records late on
        // that day still belong to it.
        EXPECT_EQ(reports->askedOptions->dateRange.upperBound, QDate(2025, 3, 31).endOfDay(testZone()));
    }
}

TEST_F(ExportSheet, ActionsNeedARecordThatPassesTheFilter) {
    // A fresh id matches no record, so the filter is active and passes 0 of 4.
    open(march({QUuid::createUuid()}, false));
    EXPECT_EQ(sheet->recordCount(), 0);
    EXPECT_FALSE(sheet->actionsEnabled());
    sheet->setSelectedFormatName("CSV Data");
    EXPECT_EQ(sheet->selectedFormatName(), "CSV Data") << "the format rows stay usable";

    // The other way to end up with nothing: no filter, but no records either.
    ExportSelection empty = march();
    empty.records.clear();
    open(empty);
    EXPECT_FALSE(sheet->actionsEnabled());

    open();
    EXPECT_TRUE(sheet->actionsEnabled());
}

TEST_F(ExportSheet, FormatDecidesNameCopyButtonAndOverlay) {
    open();
    struct Case {
        QString format;
        QString fileName;
        bool canCopy;
    };
    EXPECT_EQ(sheet->selectedFormatName(), "PDF Report") << "PDF is chosen first";
    for (const Case& c : {Case{"PDF Report", "Quorva_2025-03-01_2025-03-31.pdf", false},
                          Case{"SVG Report", "Quorva_2025-03-01_2025-03-31.svg", true},
                          Case{"PNG Report", "Quorva_2025-03-01_2025-03-31.png", false},
                          Case{"CSV Data", "Quorva_2025-03-01_2025-03-31.csv", true}}) {
        // No report is generated in this loop; the name, the copy button and the overlay text
        // follow from the format alone. The two text formats, SVG and CSV, can be copied.
        sheet->setSelectedFormatName(c.format);
        EXPECT_EQ(sheet->fileName(), c.fileName);
        EXPECT_EQ(sheet->canCopyAsText(), c.canCopy) << c.format.toStdString();
        EXPECT_EQ(sheet->overlayText(), "Generating " + c.format + "...");
    }
}

TEST_F(ExportSheet, TextPreviewShowsTheFileOrSaysItCannot) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString shown;
    };
    // An empty file is shown as empty text and not as a failure. The bytes FF and FE cannot occur
    // in UTF-8, so the third case must fall back to the message, still without raising an error.
    for (const Case& c : {Case{"svg", "<svg>ä</svg>", "<svg>ä</svg>"}, Case{"empty", "", ""},
                          Case{"not UTF-8", "\xff\xfe<svg>", "Unable to display"}}) {
        SCOPED_TRACE(c.name);
        reports->bytes = c.bytes;
        open();
        sheet->setSelectedFormatName("SVG Report");
        QSignalSpy ready(sheet.get(), &ExportSheetController::textPreviewReady);
        act(&ExportSheetController::preview);
        EXPECT_EQ(ready.size(), 1);
        EXPECT_EQ(sheet->previewTitle(), "Quorva_2025-03-01_2025-03-31.svg");
        EXPECT_EQ(sheet->previewText(), c.shown);
        EXPECT_EQ(sheet->errorMessage(), "");
    }
}

TEST_F(ExportSheet, FailuresEndInTheAlertAndLeaveTheSheetUsable) {
    reports->failure = ReportError::renderingFailed("Navigation timeout");
    open();
    act(&ExportSheetController::share);
    EXPECT_EQ(sheet->errorMessage(), "Report rendering failed: Navigation timeout");
    // The failed run must not leave the sheet busy or disabled, even before the alert is
    // dismissed.
    EXPECT_TRUE(sheet->actionsEnabled());
    sheet->dismissError();
    EXPECT_EQ(sheet->errorMessage(), "");

    // Generation now succeeds, but its bytes cannot be decoded, so the error comes from the copy
    // step.
    reports->failure.reset();
    reports->bytes = "\xff\xfe";
    sheet->setSelectedFormatName("SVG Report");
    // The clipboard is shared by the whole process; known text in it proves that a failed copy
    // writes nothing.
    QGuiApplication::clipboard()->setText("untouched");
    act(&ExportSheetController::copy);
    EXPECT_EQ(sheet->errorMessage(), "Invalid report data: Failed to decode as text");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    EXPECT_FALSE(sheet->copiedToClipboard());
}

TEST_F(ExportSheet, CopiedShowsForTwoSecondsAfterTheFirstCopy) {
    // CSV text comes from this generator and not from the report service.
    open(march(), [] { return QStringLiteral("Date,Tag\n2025-03-03,Alpha\n"); });
    sheet->setSelectedFormatName("CSV Data");
    EXPECT_EQ(sheet->copyButtonText(), "Copy as Text");

    act(&ExportSheetController::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Date,Tag\n2025-03-03,Alpha\n");
    EXPECT_TRUE(sheet->copiedToClipboard());
    EXPECT_EQ(sheet->copyButtonText(), "Copied");

    // Counted from the first copy: the second copy comes at 1000 ms, the label resets at 2000 ms
    // although that copy is only one second old, and at 3000 ms it is still reset.
    clock->advance(std::chrono::milliseconds(1000));
    act(&ExportSheetController::copy);
    EXPECT_EQ(sheet->copyButtonText(), "Copied");
    clock->advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(sheet->copyButtonText(), "Copy as Text") << "a second copy does not postpone the first reset";
    clock->advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(sheet->copiedToClipboard());
}

TEST_F(ExportSheet, EmptyCsvIsAnEmptyFileNotAnError) {
    open(march(), [] { return QString(); });
    sheet->setSelectedFormatName("CSV Data");
    act(&ExportSheetController::save);
    EXPECT_EQ(sheet->errorMessage(), "");
    EXPECT_TRUE(sheet->previewData().isEmpty());
}

TEST_F(ExportSheet, SavingWritesTheChosenFileOrSaysWhyNot) {
    QTemporaryDir dir;
    reports->bytes = "%PDF-1.5 report";
    open();
    QSignalSpy asked(sheet.get(), &ExportSheetController::saveRequested);
    // Saving has two steps: this one makes the bytes and asks for a place with a suggested name,
    // and saveTo then writes them.
    act(&ExportSheetController::save);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().toString(), "Quorva_2025-03-01_2025-03-31.pdf");

    // Cancelling the dialog calls nothing: no message, the bytes stay for another try.
    EXPECT_EQ(sheet->errorMessage(), "");
    EXPECT_EQ(sheet->previewData(), "%PDF-1.5 report");

    const QString target = dir.filePath("report.pdf");
    sheet->saveTo(QUrl::fromLocalFile(target));
    EXPECT_EQ(sheet->errorMessage(), "");
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "%PDF-1.5 report");

    // The parent folders do not exist and are not created, so the write fails and the message
    // gives the reason after a fixed prefix.
    sheet->saveTo(QUrl::fromLocalFile(dir.filePath("missing/folder/report.pdf")));
    EXPECT_TRUE(sheet->errorMessage().startsWith("The file could not be saved: "))
        << sheet->errorMessage().toStdString();
}

// Shared files go to a fresh folder of the user's own each time; a newer share replaces the older.
TEST_F(ExportSheet, SharingWritesTheNamedFileToAPrivateTemporaryFolder) {
    QTemporaryDir temporary;
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    // Has to be set before the first share, because the temporary folder is looked up through this
    // variable.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    // Restores the variable even when an assertion ends the test early. It is declared after the
    // folder, so it runs before the folder is deleted.
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", savedTemporary); });
    const QString own = QDir(temporary.path()).filePath(QStringLiteral("quorva-%1").arg(::geteuid()));

    reports->bytes = "first";
    open();
    sheet->setSelectedFormatName("SVG Report");
    act(&ExportSheetController::share);
    const QString path = sheet->sharedFilePath();
    EXPECT_EQ(QFileInfo(path).fileName(), "Quorva_2025-03-01_2025-03-31.svg");
    // Going up twice, from the file to its fresh folder and on to the parent, must give the folder
    // named after the user's id.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).absolutePath(), own);
    // In Qt's permission bits the two low hex digits stand for group and others, so the mask
    // 0x0077 must leave nothing.
    EXPECT_EQ(QFile::permissions(path).toInt() & 0x0077, 0) << "readable by the user alone";
    reports->bytes = "second";
    act(&ExportSheetController::share);
    const QString second = sheet->sharedFilePath();
    EXPECT_EQ(QFileInfo(second).fileName(), "Quorva_2025-03-01_2025-03-31.svg");
    // Both shares have the same file name, so the missing old path also shows that the second one
    // went to a different folder.
    EXPECT_FALSE(QFileInfo::exists(path)) << "the earlier share is removed";
    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
}

// Encodes a plain 64 by 48 image in memory, so the report gets real PNG data without a file on
// disk.
QByteArray pngImage(QColor colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ExportSheetReports, RealPdfAndPngWithImages) {
    ExportSelection selection = march();
    selection.records[0].setImages({"photo.png"});
    selection.records[0].setComment("Whiteboard after the design review");
    int imageReads = 0;
    ExportSheetController::Services services;
    services.reportService = std::make_shared<RsvgReportService>();
    // Only the first record has a picture. A request for any other name throws, and the counter
    // shows that the renderer did ask for the photo.
    services.imageSource = [&imageReads](const QString& name, const TimeRecord&) {
        ++imageReads;
        if (name != "photo.png")
            throw std::runtime_error("no such image");
        return pngImage(Qt::darkCyan);
    };
    services.timeZone = testZone();
    services.openDocument = [](const QString&) { return true; };
    ExportSheetController sheet(selection, services);

    sheet.setSelectedFormatName("PDF Report");
    sheet.save();
    ASSERT_TRUE(waitUntil([&] { return !sheet.isGenerating(); }));
    ASSERT_EQ(sheet.errorMessage(), "");
    const QByteArray pdf = sheet.previewData();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Captures the page's width and height from a media box that starts at 0 0. Latin-1 turns each
    // byte into one character, so the binary parts of the PDF do not disturb the search.
    const QRegularExpression mediaBox(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
    const QRegularExpressionMatch box = mediaBox.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(box.hasMatch());
    // A4 landscape in PDF points, rounded to whole numbers.
    EXPECT_DOUBLE_EQ(box.captured(1).toDouble(), 842);
    EXPECT_DOUBLE_EQ(box.captured(2).toDouble(), 595);
    // The [^s] keeps the page tree's "/Pages" entry out of the count, so 1 means a single page.
    EXPECT_EQ(QString::fromLatin1(pdf).count(QRegularExpression(R"(/Type\s*/Page[^s])")), 1);
    EXPECT_GE(imageReads, 1);

    sheet.setSelectedFormatName("PNG Report");
    sheet.save();
    ASSERT_TRUE(waitUntil([&] { return !sheet.isGenerating(); }));
    ASSERT_EQ(sheet.errorMessage(), "");
    const QImage png = QImage::fromData(sheet.previewData(), "PNG");
    // Twice the PDF's size in points: 842 × 2 = 1684 and 595 × 2 = 1190.
    EXPECT_EQ(png.width(), 1684);
    EXPECT_EQ(png.height(), 1190);
}

TEST(ExportSheetReports, APdfWithNoViewerIsPreviewedAsItsImage) {
    ExportSheetController::Services services;
    services.reportService = std::make_shared<RsvgReportService>();
    services.timeZone = QTimeZone::utc();
    QStringList opened;
    // Records the path and answers false, as if no program could show the PDF; that makes the
    // sheet fall back to an image.
    services.openDocument = [&opened](const QString& path) {
        opened.append(path);
        return false;
    };
    ExportSheetController sheet(march(), services);
    QSignalSpy shown(&sheet, &ExportSheetController::imagePreviewReady);

    sheet.setSelectedFormatName("PDF Report");
    sheet.preview();
    // Waits for the signal as well as the end of generating, since the image is made only after
    // the PDF could not be opened.
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1 && !sheet.isGenerating(); }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().endsWith("Quorva_2025-03-01_2025-03-31.pdf"));
    EXPECT_EQ(sheet.errorMessage(), "") << "the report is shown, so nothing failed";
    const QString path = shown.first().first().toString();
    EXPECT_EQ(sheet.previewImagePath(), path);
    EXPECT_TRUE(path.endsWith("Quorva_2025-03-01_2025-03-31.png")) << path.toStdString();
    const QImage page(path);
    // A file that cannot be read would give an empty image, so the size also proves that the PNG
    // was written.
    EXPECT_EQ(page.size(), QSize(1684, 1190)) << "the PDF's A4 landscape page";
    EXPECT_EQ(sheet.selectedFormatName(), "PDF Report") << "the chosen format stays";
}

} // namespace
} // namespace quorva::test
