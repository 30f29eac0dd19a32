/*
 * Takes the CSV export form from its date range to a finished file, using records stored in a test
 * folder. A test stores its records, begins the form, generates and waits, then reads the bytes,
 * the file or the error. Range limits, layouts, failed reads and saving are covered. A read
 * failure shows up in the state's notices, a failed save in the form itself.
 */
#include "app/settings/SettingsTestSupport.h"

#include "app/export/ExportViewController.h"

#include <QSignalSpy>

namespace quorva::test {
namespace {

class CsvExportForm : public SettingsOnFolder {
protected:
    std::unique_ptr<ExportViewController> form;

    // The form was built on a reference to the state, so it has to go before the base class takes
    // the state down.
    void TearDown() override {
        form.reset();
        SettingsOnFolder::TearDown();
    }
    void begin() {
        startSettings();
        form = std::make_unique<ExportViewController>(*state, clock, testZone());
    }
    // Waits for generating to end and returns the bytes as text. After a failed read it still
    // returns, so callers check the signal or the notices.
    QString exported() {
        form->generate();
        EXPECT_TRUE(settleUntil([this] { return !form->isGenerating(); }));
        return QString::fromUtf8(form->exportData());
    }
};

TEST_F(CsvExportForm, ExportsWholeDaysFromTheFromDayToTheToDay) {
    // The records lie just inside and just outside both ends: 23:30 on 6 February is out, 00:30 on
    // 7 February is in, 22:00 on 7 March is in and 00:10 on 8 March is out.
    storedRecord(local(2025, 2, 6, 23, 30), local(2025, 2, 6, 23, 50), std::nullopt, "day before");
    storedRecord(local(2025, 2, 7, 0, 30), local(2025, 2, 7, 1), std::nullopt, "early on the From day");
    storedRecord(local(2025, 3, 7, 22), local(2025, 3, 7, 23), std::nullopt, "late on the To day");
    storedRecord(local(2025, 3, 8, 0, 10), local(2025, 3, 8, 1), std::nullopt, "day after");
    // This record has no end time. It starts on the To day, inside the range, so only its running
    // state can keep it out.
    sideService().restoreRecord(TimeRecord(QUuid::createUuid(), local(2025, 3, 7, 8), std::nullopt,
                                           std::nullopt, QString("running"), {}, {}));
    begin();
    EXPECT_EQ(form->startDate(), QDate(2025, 2, 7)) << "a month before today";
    EXPECT_EQ(form->endDate(), QDate(2025, 3, 7));
    EXPECT_EQ(form->fileName(), "Quorva_2025-02-07_2025-03-07.csv");

    QSignalSpy ready(form.get(), &ExportViewController::exported);
    const QString csv = exported();
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(csv.contains("early on the From day"));
    EXPECT_TRUE(csv.contains("late on the To day"));
    EXPECT_FALSE(csv.contains("day before"));
    EXPECT_FALSE(csv.contains("day after"));
    EXPECT_FALSE(csv.contains("running")) << "running timers are not exported";
    EXPECT_TRUE(csv.startsWith("Date,"));
    EXPECT_EQ(form->exportedRecordCount(), 2);
    QFile file(form->exportedFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), form->exportData());
    file.remove();
}

TEST_F(CsvExportForm, LayoutNamesTheFormAndShapesTheFile) {
    begin();
    EXPECT_EQ(form->title(), "Export");
    form->setLayoutName("toggl");
    EXPECT_EQ(form->title(), "Export to Toggl");
    exported();
    const QByteArray bytes = form->exportData();
    // These three bytes are the UTF-8 byte order mark, which comes before the header even when
    // there are no rows.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "an empty range still gives Toggl's header";
    EXPECT_TRUE(bytes.contains("Start date"));
}

TEST_F(CsvExportForm, AStartAfterTheEndCannotBeGenerated) {
    begin();
    // The end stays at 7 March, so a start on the 8th reverses the range and a start on the 7th
    // leaves one day.
    form->setStartDate(QDate(2025, 3, 8));
    EXPECT_FALSE(form->canGenerate());
    form->setStartDate(QDate(2025, 3, 7));
    EXPECT_TRUE(form->canGenerate()) << "one day is a range";
}

TEST_F(CsvExportForm, AFailedReadBecomesANoticeForTenSeconds) {
    begin();
    // Set after the form has begun, so that only the export's own read fails.
    facade().failRecordReads = "The disk went away";
    QSignalSpy ready(form.get(), &ExportViewController::exported);
    exported();
    EXPECT_EQ(ready.size(), 0);
    ASSERT_EQ(state->errorNotices().size(), 1);
    EXPECT_EQ(state->errorNotices().first().message, "The disk went away");
    // The manual clock has not moved since the failure, so the expiry can be compared exactly.
    EXPECT_EQ(state->errorNotices().first().expiresAt, clock->now().addSecs(10));
}

TEST_F(CsvExportForm, SavingWritesTheFileOrSaysWhyNot) {
    storedRecord(local(2025, 3, 5, 9), local(2025, 3, 5, 10), std::nullopt, "kept");
    begin();
    exported();
    const QString target = root.filePath("export.csv");
    form->saveTo(QUrl::fromLocalFile(target));
    EXPECT_EQ(form->saveError(), "");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), form->exportData());
    form->saveTo(QUrl::fromLocalFile(root.filePath("no/such/folder/export.csv")));
    EXPECT_TRUE(form->saveError().startsWith("The file could not be saved: "));
}

} // namespace
} // namespace quorva::test
