/*
 * Pins the fixed texts that exports rely on: labels, file extensions and content types of the
 * formats, the raw values of CSV layouts and columns, and the names of exported files. Lookups are
 * checked in both directions, from value to text and back, and near misses must give no value.
 */
#include "shared/reports/ExportFormat.h"
#include "shared/reports/ExportFileName.h"
#include "shared/reports/ExportOptions.h"

#include "ReportTestSupport.h"

#include <gtest/gtest.h>

using namespace quorva;

TEST(ExportFormat, CasesInPickerOrderWithLabelsExtensionsAndTypes) {
    struct Row {
        ExportFormat format;
        const char* label;
        const char* extension;
        const char* type;
    };
    // The row order is part of the test, since allCases() is compared by position. The label
    // doubles as raw value and as id, so changing its wording changes what fromRawValue accepts.
    const Row rows[] = {{ExportFormat::Pdf, "PDF Report", "pdf", "application/pdf"},
                        {ExportFormat::Svg, "SVG Report", "svg", "image/svg+xml"},
                        {ExportFormat::Png, "PNG Report", "png", "image/png"},
                        {ExportFormat::Csv, "CSV Data", "csv", "text/csv"}};
    ASSERT_EQ(ExportFormats::allCases().size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(ExportFormats::allCases()[i], row.format);
        EXPECT_EQ(ExportFormats::rawValue(row.format), row.label);
        EXPECT_EQ(ExportFormats::id(row.format), row.label);
        EXPECT_EQ(ExportFormats::fileExtension(row.format), row.extension);
        EXPECT_EQ(ExportFormats::contentType(row.format), row.type);
        EXPECT_EQ(ExportFormats::fromRawValue(row.label), row.format);
    }
}

TEST(ExportFormat, RawValuesMatchExactly) {
    // Wrong case, the bare extension, a trailing space and empty text are all refused: the lookup
    // neither trims nor folds case.
    for (const char* text : {"csv data", "CSV DATA", "csv", "CSV Data ", ""})
        EXPECT_FALSE(ExportFormats::fromRawValue(text).has_value()) << text;
}

TEST(ExportOptions, LayoutsAndColumnsByRawValue) {
    EXPECT_EQ(
        ExportOptions::allLayouts(),
        (QList<ExportOptions::CSVLayout>{ExportOptions::CSVLayout::Quorva, ExportOptions::CSVLayout::Toggl}));
    EXPECT_EQ(ExportOptions::layoutFromRawValue("toggl"), ExportOptions::CSVLayout::Toggl);
    EXPECT_FALSE(ExportOptions::layoutFromRawValue("Toggl").has_value());

    // The names are listed in the order of allColumns(), and each must lead back to the same
    // column.
    const QStringList names = {"date", "startTime", "endTime", "duration", "tag", "comment"};
    ASSERT_EQ(ExportOptions::allColumns().size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ExportOptions::rawValue(ExportOptions::allColumns()[i]), names[i]);
        EXPECT_EQ(ExportOptions::columnFromRawValue(names[i]), ExportOptions::allColumns()[i]);
    }
    for (const char* text : {"endtime", "EndTime", "endTime ", "end_time"})
        EXPECT_FALSE(ExportOptions::columnFromRawValue(text).has_value()) << text;
}

TEST(ExportFileName, DaysAreGregorianWithAsciiDigitsInTheUserZone) {
    using namespace quorva::testing;
    // 23:30 in Berlin is already the next day in Tokyo and still the same day in New York.
    const QDateTime first = at(berlin(), 2025, 3, 1, 0, 30);
    // Berlin is already on summer time here, so 23:30 is 21:30 UTC and 06:30 on 1 April in Tokyo.
    // The first instant is 08:30 on 1 March there, so only the second date of the PDF name moves.
    const QDateTime last = at(berlin(), 2025, 3, 31, 23, 30);
    EXPECT_EQ(ExportFileName::make(ExportFormat::Csv, first, last, berlin()),
              "Quorva_2025-03-01_2025-03-31.csv");
    EXPECT_EQ(ExportFileName::make(ExportFormat::Png, first, last, berlin()),
              "Quorva_2025-03-01_2025-03-31.png");
    EXPECT_EQ(ExportFileName::make(ExportFormat::Pdf, first, last, QTimeZone("Asia/Tokyo")),
              "Quorva_2025-03-01_2025-04-01.pdf");
}
