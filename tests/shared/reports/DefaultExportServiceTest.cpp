/*
 * Exports one fixed set of records as CSV in two layouts and compares the result byte for byte
 * with stored files, then covers filters, column choice, empty input and duration rounding with
 * inline strings. Each exportCSV call builds a new exporter with the Berlin zone and a frozen
 * clock, so the bytes do not depend on the hour of the run. Later tests feed the Toggl output back
 * into the importer and change the process's time zone under services that already exist. The
 * read-back test addresses sampleRecords by index, so the order of that list matters.
 */
#include "shared/reports/DefaultExportService.h"
#include "shared/reports/HEYImportService.h"
#include "shared/reports/TogglImportService.h"

#include "ReportTestSupport.h"

#include <QLocale>

#include <ctime>

#include <unicode/locid.h>

#include <gtest/gtest.h>

using namespace quorva;
using namespace quorva::testing;

namespace {

const Tag kWork = tag(1, "Work", "#111111");
const Tag kHome = tag(2, "Home", "#222222");
const QDateTime kNow = at(berlin(), 2025, 3, 5, 12, 34, 56);

// The records are not in start order, so the expected output also pins the sorting. Their comments
// hold quotes, a comma, a leading space and a line break, which CSV quoting has to carry through.
// Tag uuid(999) is neither of the two tags exportCSV passes on, and the fifth record has no end.
QList<TimeRecord> sampleRecords() {
    return {
        record(1, at(berlin(), 2025, 3, 3, 14), at(berlin(), 2025, 3, 3, 15, 45, 10), kWork.id(),
               QString("Fix \"login\", again")),
        record(2, at(berlin(), 2025, 3, 1, 9), at(berlin(), 2025, 3, 1, 9, 0, 30), std::nullopt,
               QString(" leading space")),
        record(3, at(berlin(), 2025, 3, 2, 8, 15), at(berlin(), 2025, 3, 2, 10), uuid(999),
               QString("line one\nline two")),
        record(4, at(berlin(), 2025, 3, 4, 23, 30), at(berlin(), 2025, 3, 5, 1), kHome.id(), std::nullopt, {},
               {{"toggl.client", "Acme"},
                {"toggl.task", "Design"},
                {"toggl.billable", "Yes"},
                {"toggl.tags", "a, b"}}),
        record(5, at(berlin(), 2025, 3, 5, 10), std::nullopt, kWork.id(), QString("still going")),
        record(6, at(berlin(), 2025, 2, 28, 23), at(berlin(), 2025, 3, 1, 1),
               kWork.id()), // started before the range
        record(7, at(berlin(), 2025, 3, 5, 23, 59, 59),
               at(berlin(), 2025, 3, 6, 0, 10)), // starts at the upper bound
    };
}

// Lets in untagged and running records and sets no tag filter; tests narrow their own copy. The
// upper end of the range counts as inside: record 7 starts exactly on it and is still exported.
ExportOptions options(ExportOptions::CSVLayout layout) {
    return {{at(berlin(), 2025, 3, 1), at(berlin(), 2025, 3, 5, 23, 59, 59)},
            std::nullopt,
            true,
            true,
            ExportOptions::everyColumn(),
            "yyyy-MM-dd",
            "HH:mm",
            layout};
}

QByteArray exportCSV(const QList<TimeRecord>& records, const ExportOptions& options) {
    return DefaultExportService(berlin(), [] { return kNow; }).exportToCSV(records, {kWork, kHome}, options);
}

} // namespace

TEST(DefaultExportService, OwnLayoutBytes) {
    EXPECT_EQ(exportCSV(sampleRecords(), options(ExportOptions::CSVLayout::Quorva)),
              readData("export-quorva.csv"));
}

TEST(DefaultExportService, TogglLayoutBytes) {
    const QByteArray csv = exportCSV(sampleRecords(), options(ExportOptions::CSVLayout::Toggl));
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(csv, readData("export-toggl.csv"));
}

TEST(DefaultExportService, MachineDatesIgnoreTheUserCalendarAndDigits) {
    // Both libraries keep a process-wide default locale, so both are saved here and put back
    // before the comparisons; otherwise the Thai calendar and the Arabic locale would reach later
    // tests.
    const QLocale previousQt;
    const icu::Locale previousIcu = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("th_TH@calendar=buddhist;numbers=thai"), status);
    QLocale::setDefault(QLocale("ar_EG"));
    const QByteArray own = exportCSV(sampleRecords(), options(ExportOptions::CSVLayout::Quorva));
    const QByteArray toggl = exportCSV(sampleRecords(), options(ExportOptions::CSVLayout::Toggl));
    icu::Locale::setDefault(previousIcu, status);
    QLocale::setDefault(previousQt);
    EXPECT_EQ(own, readData("export-quorva.csv"));
    EXPECT_EQ(toggl, readData("export-toggl.csv"));
}

TEST(DefaultExportService, FiltersAndColumnSelection) {
    ExportOptions onlyHome = options(ExportOptions::CSVLayout::Quorva);
    onlyHome.tagIds = QSet<QUuid>{kHome.id()};
    onlyHome.includeUntagged = false;
    onlyHome.includeRunning = false;
    // The order given here has no effect on the output: the header below still reads Date, Tag,
    // Comment.
    onlyHome.includeColumns = {ExportOptions::Column::Comment, ExportOptions::Column::Tag,
                               ExportOptions::Column::Date};
    // Of the seven records only the fourth carries Home. It has no comment, so its row ends in an
    // empty field after the last comma.
    EXPECT_EQ(exportCSV(sampleRecords(), onlyHome), "Date,Tag,Comment\n2025-03-04,Home,\n");

    ExportOptions noColumns = options(ExportOptions::CSVLayout::Quorva);
    noColumns.tagIds = QSet<QUuid>{kHome.id()};
    noColumns.includeUntagged = false;
    noColumns.includeColumns = {};
    // With no columns each line is empty but still ended: one newline for the header and one for
    // the single Home record.
    EXPECT_EQ(exportCSV(sampleRecords(), noColumns), "\n\n");

    // Without records the header is still written. This layout has no byte order mark and leaves
    // its names unquoted, while the Toggl layout below has the mark and quotes each name.
    EXPECT_EQ(exportCSV({}, options(ExportOptions::CSVLayout::Quorva)),
              "Date,Start Time,End Time,Duration,Tag,Comment\n");
    EXPECT_EQ(
        exportCSV({}, options(ExportOptions::CSVLayout::Toggl)),
        "\xEF\xBB\xBF\"User\",\"Email\",\"Client\",\"Project\",\"Task\",\"Description\",\"Billable\",\"Start "
        "date\",\"Start time\",\"End date\",\"End time\",\"Duration\",\"Tags\"\n");
}

TEST(DefaultExportService, TogglDurations) {
    // Half a second rounds up and 0.4 rounds down. 3725 is 1 h, 2 min and 5 s; 360000 gives 100
    // hours, so hours neither wrap at 24 nor stop at two digits. A negative length becomes zero.
    const struct {
        double seconds;
        const char* text;
    } rows[] = {
        {0.5, "00:00:01"}, {0.4, "00:00:00"}, {3725, "01:02:05"}, {360000, "100:00:00"}, {-90, "00:00:00"}};
    for (const auto& row : rows)
        EXPECT_EQ(DefaultExportService::togglDuration(row.seconds), row.text) << row.seconds;
}

TEST(DefaultExportService, TogglExportReadsBackWhole) {
    const QList<TimeRecord> records = sampleRecords();
    const QByteArray csv = exportCSV(records, options(ExportOptions::CSVLayout::Toggl));
    const ImportParseResult result =
        TogglImportService(berlin()).parse(QString::fromUtf8(csv), {kWork, kHome});
    EXPECT_EQ(result.skippedRows, 0);
    EXPECT_EQ(result.zeroDurationRows, 0);
    EXPECT_TRUE(result.newTags.isEmpty());
    // Every finished record in the range, oldest first.
    const QList<int> exported = {1, 2, 0, 3, 6};
    // Stops the test on a wrong count, because the loop indexes the parsed list by these
    // positions.
    ASSERT_EQ(result.records.size(), exported.size());
    for (qsizetype i = 0; i < exported.size(); ++i) {
        const TimeRecord& original = records[exported[i]];
        const ParsedRecord& parsed = result.records[i];
        EXPECT_EQ(parsed.startTime, original.startTime()) << i;
        EXPECT_EQ(parsed.endTime, *original.endTime()) << i;
        EXPECT_EQ(parsed.notes, original.comment()) << i;
        // The record with the unknown tag uuid(999) comes back without a category, just like the
        // untagged one, which is also why no new tags are expected.
        const std::optional<QString> expectedTag =
            original.tagId() == kWork.id()   ? std::optional<QString>("Work")
            : original.tagId() == kHome.id() ? std::optional<QString>("Home")
                                             : std::nullopt;
        EXPECT_EQ(parsed.categoryName, expectedTag) << i;
    }
    // Position 3 holds the fourth sample record, the one with Toggl metadata; its tags value
    // contains a comma and must stay one field.
    const auto& acme = result.records[3].metadata;
    EXPECT_EQ(acme.value("toggl.client"), "Acme");
    EXPECT_EQ(acme.value("toggl.task"), "Design");
    EXPECT_EQ(acme.value("toggl.billable"), "Yes");
    EXPECT_EQ(acme.value("toggl.tags"), "a, b");
}

namespace {

// Sets the machine's time zone for the scope, as a user moving between zones does while the app runs.
class MachineZone {
public:
    // The old value is read in the initializers, before set() overwrites it. The separate flag
    // tells an unset variable from an empty one, so the destructor can restore either state.
    explicit MachineZone(const char* zone)
        : m_saved(qgetenv("TZ")), m_hadZone(qEnvironmentVariableIsSet("TZ")) {
        set(zone);
    }
    ~MachineZone() {
        if (m_hadZone)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    void set(const char* zone) {
        // The C library keeps the zone it last read, so tzset() has to follow each change of TZ.
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    QByteArray m_saved;
    bool m_hadZone;
};

} // namespace

// One exporter and one importer serve the whole session: each call uses the zone the machine is in
// at that moment, not the one it was in when they were made.
TEST(DefaultExportService, ExportAndImportFollowTheMachineZoneOfTheMoment) {
    MachineZone zone("Europe/Berlin");
    // No zone is given to the exporter or to the two importers, which leaves them to the machine's
    // current one. All three are made while that is Berlin and are reused after the switch.
    const DefaultExportService exporter(std::nullopt, [] { return kNow; });
    const TogglImportService toggl;
    const HEYImportService hey;
    const QList<TimeRecord> records = {
        record(1, at(berlin(), 2025, 3, 3, 14), at(berlin(), 2025, 3, 3, 15), kWork.id())};
    ExportOptions own = options(ExportOptions::CSVLayout::Quorva);
    own.includeColumns = {ExportOptions::Column::StartTime};
    const QString togglRow =
        "Start date,Start time,End date,End time\n2025-03-03,14:00:00,2025-03-03,15:00:00\n";
    const QString heyRow = "h\n2025-03-03 14:00,2025-03-03 15:00,1h,Work\n";

    EXPECT_EQ(exporter.exportToCSV(records, {kWork}, own), "Start Time\n14:00\n");
    EXPECT_EQ(toggl.parse(togglRow, {}).records[0].startTime, at(berlin(), 2025, 3, 3, 14));

    // The stored instant is 14:00 in Berlin, 13:00 UTC, and so 22:00 in Tokyo. Import goes the
    // other way: text saying 14:00 is now Tokyo time, 05:00 UTC, which is 06:00 in Berlin.
    zone.set("Asia/Tokyo");
    EXPECT_EQ(exporter.exportToCSV(records, {kWork}, own), "Start Time\n22:00\n");
    EXPECT_TRUE(exporter.exportToCSV(records, {kWork}, options(ExportOptions::CSVLayout::Toggl))
                    .contains("\"2025-03-03\",\"22:00:00\""));
    EXPECT_EQ(toggl.parse(togglRow, {}).records[0].startTime, at(berlin(), 2025, 3, 3, 6));
    EXPECT_EQ(hey.parse(heyRow, {}).records[0].startTime, at(berlin(), 2025, 3, 3, 6));
}
