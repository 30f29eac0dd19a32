/*
 * Checks how CSV exports from HEY and Toggl are split into rows and turned into records, new tags
 * and counts of rows left out. The first tests cover CSVRecordReader alone, and the rest run whole
 * texts through hey() or toggl(), which read times in Berlin's zone. A row ends up as a record, as
 * skipped or as overlong, while blank lines count as none of these. The last test parses one large
 * text in runs of many lengths and requires the result of a single run.
 */
#include "shared/reports/CSVRecordReader.h"
#include "shared/reports/HEYImportService.h"
#include "shared/reports/TogglImportService.h"

#include "ReportTestSupport.h"

#include <gtest/gtest.h>

using namespace quorva;
using namespace quorva::testing;

namespace {

// The one tag that exists before an import unless a test passes others. Names that match it, in
// whatever case, must not produce a new tag.
const Tag kWork = tag(1, "Work", "#111111");

// Builds a new service for each call, so nothing carries over from one parse to the next.
ImportParseResult hey(const QString& text, const QList<Tag>& tags = {kWork}) {
    return HEYImportService(berlin()).parse(text, tags);
}

ImportParseResult toggl(const QString& text, const QList<Tag>& tags = {kWork}) {
    return TogglImportService(berlin()).parse(text, tags);
}

QString fixture(const QString& name) {
    return QString::fromUtf8(readData(name));
}

// The six columns most Toggl tests need. Rows written under it must keep this order, because cells
// are matched to columns through the header.
const QString kTogglHeader = "Start date,Start time,End date,End time,Project,Description";

} // namespace

TEST(CSVRecordReader, QuotesSpanLineBreaks) {
    // Records come back as raw text, with quotes and inner line breaks still in place. LF, CR LF
    // and a lone CR each end a record, a final line break adds no empty one, and a byte order mark
    // is dropped. In the row beginning a,"b the quote would close just before e, which is not the
    // end of a cell, so it is taken as a stray and all three lines stay apart. Blanks between a
    // closing quote and the comma are allowed.
    const struct {
        QString text;
        QStringList records;
    } rows[] = {
        {"", {}},
        {"a,b", {"a,b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\"x\ny\",z\nnext", {"\"x\ny\",z", "next"}},
        {"\"x\r\ny\"\r\nnext", {"\"x\r\ny\"", "next"}},
        {"\"say \"\"hi\"\"\nthere\"\nnext", {"\"say \"\"hi\"\"\nthere\"", "next"}},
        {QString(QChar(0xFEFF)) + "h1,h2\nv", {"h1,h2", "v"}},
        // An unterminated quote costs its own line only.
        {"good\n\"broken,1\nnext,2\nlast,3", {"good", "\"broken,1", "next,2", "last,3"}},
        // Quotes inside unquoted text are text: inch marks never join rows.
        {"a,27\" monitor\nb,32\" screen\nc", {"a,27\" monitor", "b,32\" screen", "c"}},
        {"a, x\"y\"\nb", {"a, x\"y\"", "b"}},
        // A quoted cell over a line break must end where a cell ends; else it was a stray quote.
        {"\"x\ny\"z,1\nnext", {"\"x", "y\"z,1", "next"}},
        {"a,\"b\nc,d\n\"e\",f", {"a,\"b", "c,d", "\"e\",f"}},
        {"\"x\ny\"  ,z\nnext", {"\"x\ny\"  ,z", "next"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CSVRecordReader::records(row.text), row.records) << row.text.toStdString();
}

TEST(HEYImport, FixtureFile) {
    const ImportParseResult result = hey(fixture("hey-export.csv"));
    // An ASSERT, since the checks below index into the list and must not run on a shorter one.
    ASSERT_EQ(result.records.size(), 5);
    EXPECT_EQ(result.skippedRows, 3); // ends before it starts, unreadable start, too few cells
    // Rows of zero length are still imported, and this counts them. The second record is one: its
    // end is moved to one second after its start, 11:00:01, so that every record ends after it
    // starts.
    EXPECT_EQ(result.zeroDurationRows, 1);
    ASSERT_EQ(result.newTags.size(), 1);
    EXPECT_EQ(result.newTags[0].name(), "Home");

    const ParsedRecord& first = result.records[0];
    EXPECT_EQ(first.startTime, at(berlin(), 2025, 3, 7, 9, 30));
    EXPECT_EQ(first.endTime, at(berlin(), 2025, 3, 7, 10, 45));
    EXPECT_EQ(first.categoryName, "Work");
    EXPECT_EQ(first.notes, "Planning");
    EXPECT_TRUE(first.metadata.isEmpty());

    const ParsedRecord& zero = result.records[1];
    EXPECT_EQ(zero.endTime, at(berlin(), 2025, 3, 7, 11, 0, 1));
    // The spelling in the file is kept, though the existing tag is "Work". The match disregards
    // case, which is why "Home" is the only new tag.
    EXPECT_EQ(zero.categoryName, "work");

    EXPECT_FALSE(result.records[2].categoryName.has_value()); // a category of blanks
    EXPECT_FALSE(result.records[3].notes.has_value());
    EXPECT_FALSE(result.records[4].categoryName.has_value());
    EXPECT_EQ(result.records[4].notes, "Two\nlines, quoted");
    for (const ParsedRecord& record : result.records)
        EXPECT_LT(record.startTime, record.endTime);
}

// Inch marks in unquoted cells once joined every line between them into one record.
TEST(HEYImport, QuotesInsideCellsAreText) {
    // The first and third rows each hold one inch mark. Were the two taken as a pair, those three
    // rows would merge and two records would be left instead of four. The last row shows that a
    // cell that begins with a quote is still unquoted, comma and all.
    const ImportParseResult result =
        hey("Start,End,Duration,Category,Notes\n"
            "2025-03-03 09:00,2025-03-03 10:00,1h,Work,Set up the 27\" monitor\n"
            "2025-03-04 09:00,2025-03-04 10:00,1h,Work,Notes\n"
            "2025-03-05 09:00,2025-03-05 10:00,1h,Work,Returned the 32\" one\n"
            "2025-03-06 09:00,2025-03-06 10:00,1h,Work,\"Quoted, with comma\"\n");
    ASSERT_EQ(result.records.size(), 4);
    EXPECT_EQ(result.skippedRows, 0);
    EXPECT_EQ(result.records[0].notes, "Set up the 27\" monitor");
    EXPECT_EQ(result.records[2].notes, "Returned the 32\" one");
    EXPECT_EQ(result.records[3].notes, "Quoted, with comma");
}

// Toggl Track names the end "Stop" and writes a 12-hour clock when the user's profile says so.
TEST(TogglImport, TogglTrackHeadersAndTwelveHourTimes) {
    // The order and number of columns differ from kTogglHeader, and the end is called "Stop", so
    // columns have to be found by name.
    const QString header =
        "\"User\",\"Email\",\"Client\",\"Project\",\"Task\",\"Description\",\"Billable\","
        "\"Start date\",\"Start time\",\"Stop date\",\"Stop time\",\"Duration\",\"Tags\"\n";
    const QString row =
        "\"Ann\",\"ann@example.com\",\"\",\"Work\",\"\",\"x\",\"No\",\"%1\",\"%2\",\"%3\",\"%4\",\"\",\"\"\n";
    // One file may mix both clocks, with or without seconds and with AM or PM in either case. 9:05
    // PM is 21:05, 12:15:00 AM is 00:15 and 12:45 pm stays 12:45. A time without a suffix is read
    // on the 24-hour clock.
    const ImportParseResult result =
        toggl(header + row.arg("2025-03-07", "10:30:34 AM", "2025-03-07", "9:05 PM") +
              row.arg("2025-03-08", "12:15:00 AM", "2025-03-08", "12:45 pm") +
              row.arg("2025-03-09", "09:00:00", "2025-03-09", "10:00:00") +
              row.arg("2025-03-10", "13:00 PM", "2025-03-10", "2:00 PM") +
              row.arg("2025-03-10", "0:30 AM", "2025-03-10", "2:00 PM"));
    ASSERT_EQ(result.records.size(), 3);
    EXPECT_EQ(result.skippedRows, 2); // no 13 or 0 o'clock on a 12-hour clock
    EXPECT_EQ(result.records[0].startTime, at(berlin(), 2025, 3, 7, 10, 30, 34));
    EXPECT_EQ(result.records[0].endTime, at(berlin(), 2025, 3, 7, 21, 5));
    EXPECT_EQ(result.records[1].startTime, at(berlin(), 2025, 3, 8, 0, 15));
    EXPECT_EQ(result.records[1].endTime, at(berlin(), 2025, 3, 8, 12, 45));
    EXPECT_EQ(result.records[2].endTime, at(berlin(), 2025, 3, 9, 10));
    // Empty cells leave no metadata, so client, task and tags are missing here. The user and email
    // columns are not taken over either.
    EXPECT_EQ(
        result.records[0].metadata,
        (QMap<QString, QString>{{"source", "toggl"}, {"toggl.project", "Work"}, {"toggl.billable", "No"}}));
}

TEST(TogglImport, QuotesInsideCellsAreText) {
    // Puts a properly quoted cell over two lines between two rows with inch marks. The quoted line
    // break has to stay in its cell while the marks on either side join nothing.
    const ImportParseResult result =
        toggl(kTogglHeader + "\n2025-03-07,09:00:00,2025-03-07,10:00:00,Work,27\" monitor\n" +
              "2025-03-07,11:00:00,2025-03-07,12:00:00,Work,\"multi\nline\"\n" +
              "2025-03-07,13:00:00,2025-03-07,14:00:00,Work,32\" screen\n");
    ASSERT_EQ(result.records.size(), 3);
    EXPECT_EQ(result.skippedRows, 0);
    EXPECT_EQ(result.records[0].notes, "27\" monitor");
    EXPECT_EQ(result.records[1].notes, "multi\nline");
    EXPECT_EQ(result.records[2].notes, "32\" screen");
}

TEST(HEYImport, WindowsLineEndsReadLikeLineFeeds) {
    QString crlf = fixture("hey-export.csv");
    // Relies on the fixture being stored with bare line feeds. If it already had CR LF, this would
    // double the carriage returns.
    crlf.replace("\n", "\r\n");
    const ImportParseResult a = hey(fixture("hey-export.csv"));
    const ImportParseResult b = hey(crlf);
    ASSERT_EQ(a.records.size(), b.records.size());
    EXPECT_EQ(b.skippedRows, a.skippedRows);
    // Line breaks inside a quoted cell belong to its text and are kept as written, so the note has
    // CR LF here where the original fixture gives a line feed.
    EXPECT_EQ(b.records[4].notes, "Two\r\nlines, quoted");
}

TEST(HEYImport, ShortAndEmptyFiles) {
    // No text, a header alone, blank lines and a lone byte order mark all give an empty result.
    // Nothing counts as skipped, because blank lines are not rows.
    for (const QString& text : {QString(), QString("Start,End,Duration,Category,Notes"), QString("\n"),
                                QString("Start,End\n\n\n"), QString(QChar(0xFEFF))}) {
        const ImportParseResult result = hey(text);
        EXPECT_TRUE(result.records.isEmpty());
        EXPECT_TRUE(result.newTags.isEmpty());
        EXPECT_EQ(result.skippedRows, 0) << text.toStdString();
    }
}

TEST(TogglImport, FixtureFile) {
    const ImportParseResult result = toggl(fixture("toggl-export.csv"));
    ASSERT_EQ(result.records.size(), 5);
    // Unreadable start, unreadable end, ends before it starts, too short, a year beyond 9999.
    EXPECT_EQ(result.skippedRows, 5);
    EXPECT_EQ(result.zeroDurationRows, 1);
    ASSERT_EQ(result.newTags.size(), 1);
    EXPECT_EQ(result.newTags[0].name(), "Website");

    const ParsedRecord& first = result.records[0];
    EXPECT_EQ(first.startTime, at(berlin(), 2025, 3, 7, 9));
    EXPECT_EQ(first.endTime, at(berlin(), 2025, 3, 7, 10, 30));
    // Doubled quotes inside a quoted cell stand for one quote each and are undone in the note.
    EXPECT_EQ(first.notes, "Header \"hero\", v2");
    EXPECT_EQ(first.metadata, (QMap<QString, QString>{{"source", "toggl"},
                                                      {"toggl.client", "Acme"},
                                                      {"toggl.project", "Website"},
                                                      {"toggl.task", "Design"},
                                                      {"toggl.billable", "Yes"},
                                                      {"toggl.tags", "ux, web"}}));
    // As in the HEY import, a row that ends when it starts is given a length of one second.
    EXPECT_EQ(result.records[1].endTime, at(berlin(), 2025, 3, 7, 11, 0, 1));
    EXPECT_EQ(result.records[2].notes, "First line\nsecond line");
    EXPECT_FALSE(result.records[2].categoryName.has_value());
    // The record keeps the row's own spelling, while the new tag "Website" is made only once.
    EXPECT_EQ(result.records[3].categoryName, "WEBSITE");
    EXPECT_FALSE(result.records[4].categoryName.has_value());
}

TEST(TogglImport, HeaderRules) {
    const QString row = "\n2025-03-07,09:00:00,2025-03-07,10:00:00,Work,x\n";
    // Blank lines and a byte order mark may come before the header. A header that spells "Start
    // Date" with a capital D, or has no "End time", gives neither records nor skipped rows, so the
    // row under it is not judged at all.
    const struct {
        QString text;
        int records;
    } rows[] = {
        {kTogglHeader + row, 1},
        {"\n  \n\t\n" + kTogglHeader + row, 1},
        {QString(QChar(0xFEFF)) + kTogglHeader + row, 1},
        {"Start Date,Start time,End date,End time" + row, 0},
        {"Start date,Start time,End date" + row, 0},
        {kTogglHeader, 0},
        {"", 0},
    };
    for (const auto& r : rows) {
        const ImportParseResult result = toggl(r.text);
        EXPECT_EQ(result.records.size(), r.records) << r.text.toStdString();
        EXPECT_EQ(result.skippedRows, 0) << r.text.toStdString();
    }
    // The key is the column's name in lower case behind a fixed prefix, as in the metadata other
    // tests expect.
    EXPECT_EQ(TogglImportService::metadataKey("Billable"), "toggl.billable");
}

TEST(TogglImport, NewTagsMatchWithoutRegardToCase) {
    // "Design" and "DESIGN" share one new tag, named after the first spelling in the file, and
    // "work" finds the existing tag. The records still carry the spelling of their own row.
    const QString text = kTogglHeader + "\n2025-03-07,09:00:00,2025-03-07,10:00:00,Design,\n"
                                        "2025-03-07,10:00:00,2025-03-07,11:00:00,DESIGN,\n"
                                        "2025-03-07,11:00:00,2025-03-07,12:00:00,work,\n";
    const ImportParseResult result = toggl(text);
    ASSERT_EQ(result.newTags.size(), 1);
    EXPECT_EQ(result.newTags[0].name(), "Design");
    EXPECT_FALSE(result.newTags[0].isArchived());
    EXPECT_TRUE(result.newTags[0].color().startsWith('#'));
    EXPECT_EQ(result.records[1].categoryName, "DESIGN");
    EXPECT_EQ(result.records[2].categoryName, "work");
}

TEST(CSVImport, HostileInputImportsWhatItCan) {
    const QString good = "2025-03-07,09:00:00,2025-03-07,10:00:00,Work,ok";
    // 1,048,576 characters. Alone on a line it is still within the length limit and is skipped for
    // want of cells, but with other cells beside it the row is too long.
    const QString hugeCell = QString(1 << 20, 'x');
    const QString row = "2025-03-07,09:00:00,2025-03-07,10:00:00,Work,";
    // Rows left unread for their length do not count as skipped, hence the zeros. Extra cells are
    // ignored, too few cost the row, and a description over 20,000 characters is skipped rather
    // than cut. In the damaged bytes the literal is split after \xfe because a hex escape takes in
    // all hex digits that follow, and "25" would become part of it. The stray byte in the last row
    // sits in an extra cell, so that row is imported.
    const struct {
        const char* name;
        QString text;
        int records;
        int skipped;
    } rows[] = {
        {"ragged rows", kTogglHeader + "\n" + good + "\n2025-03-07\n" + good + ",extra,cells,\n", 2, 1},
        {"unterminated quote", kTogglHeader + "\n\"2025-03-07,09:00:00\n" + good + "\n" + good + "\n", 2, 1},
        // A row longer than 1 MiB is skipped unsplit, whatever it holds.
        {"1 MB cell", kTogglHeader + "\n" + row + "\"" + hugeCell + "\"\n" + good, 1, 0},
        {"16 MB line", kTogglHeader + "\n" + row + QString(16 << 20, 'x') + "\n" + good, 1, 0},
        {"1 MB header", kTogglHeader + "," + hugeCell + "\n" + good, 0, 0},
        // A description is stored as the record's comment, whose limit it must keep.
        {"description at the comment limit", kTogglHeader + "\n" + row + QString(20000, 'x'), 1, 0},
        {"description above the comment limit", kTogglHeader + "\n" + row + QString(20001, 'x') + "\n" + good,
         1, 1},
        {"1 MB unquoted garbage", kTogglHeader + "\n" + hugeCell + "\n" + good, 1, 1},
        {"damaged bytes",
         CSVRecordReader::decodeLenient(QByteArray(kTogglHeader.toUtf8()) +
                                        "\n2025-03-07,09:00:00,20\xff\xfe"
                                        "25-03-07,10:00:00,W,\n" +
                                        good.toUtf8() + ",\xc3\n"),
         1, 1},
        {"dates out of range",
         kTogglHeader +
             "\n0000-01-01,00:00:00,0000-01-01,01:00:00,,\n2025-02-30,09:00:00,2025-02-30,10:00:00,,\n" +
             "2025-03-07,24:00:00,2025-03-07,25:00:00,,\n123456789-01-01,00:00:00,123456789-01-01,01:00:00,,"
             "\n" +
             good,
         1, 4},
        {"only line breaks", "\r\n\r\n\n\r", 0, 0},
    };
    for (const auto& row : rows) {
        const ImportParseResult result = toggl(row.text);
        EXPECT_EQ(result.records.size(), row.records) << row.name;
        EXPECT_EQ(result.skippedRows, row.skipped) << row.name;
    }
    const QString longCell(100000, 'x');
    // The header is just "h", so HEY columns go by position and the first line is passed over
    // whatever it says. A category of 100,000 characters is kept whole.
    const ImportParseResult heyHuge = hey("h\n2025-03-07 09:00,2025-03-07 10:00,x,\"" + longCell + "\",n\n");
    ASSERT_EQ(heyHuge.records.size(), 1);
    EXPECT_EQ(heyHuge.records[0].categoryName->size(), longCell.size());
    // With the larger cell the whole row exceeds the limit, so it counts as overlong and not as
    // skipped.
    const ImportParseResult heyOverlong =
        hey("h\n2025-03-07 09:00,2025-03-07 10:00,x,\"" + hugeCell + "\",n\n");
    EXPECT_TRUE(heyOverlong.records.isEmpty());
    EXPECT_EQ(heyOverlong.skippedRows, 0);
    EXPECT_EQ(heyOverlong.overlongRows, 1);
    // The limit on comments applies to HEY notes as well: one character above 20,000 and the row
    // is skipped.
    const ImportParseResult heyLongNote =
        hey("h\n2025-03-07 09:00,2025-03-07 10:00,x,Work," + QString(20001, 'n') + "\n");
    EXPECT_TRUE(heyLongNote.records.isEmpty());
    EXPECT_EQ(heyLongNote.skippedRows, 1);
}

// A row longer than the limit is left unread, and the line of the file it begins on is named (as an
// editor counts lines: a quoted cell's line breaks and blank lines count), whichever importer reads it.
TEST(CSVImport, RowsAboveTheLengthLimitAreCountedWithTheLineTheyBeginOn) {
    // One character above the limit, the shortest row that must be left unread.
    const QString tooLong(CSVRecordReader::maximumRecordLength + 1, 'x');
    const QString good = "2025-03-07,09:00:00,2025-03-07,10:00:00,Work,ok";
    // A cell beyond the header's columns, read and dropped.
    const QString atLimit = good + "," + QString(CSVRecordReader::maximumRecordLength - good.size() - 1, 'y');
    ASSERT_EQ(atLimit.size(), CSVRecordReader::maximumRecordLength);
    const QString heyGood = "2025-03-07 09:00,2025-03-07 10:00,1:00,Work,ok";
    const QString bom(QChar(0xFEFF));
    const struct {
        const char* name;
        bool toggl;
        QString text;
        int records;
        int overlong;
        qsizetype firstRow;
    } cases[] = {
        {"Toggl file of one long line", true, tooLong, 0, 1, 1},
        {"Toggl header after blank lines", true, bom + "\n\r\n \n" + tooLong + "\n" + good, 0, 1, 4},
        {"Toggl row after a cell over two lines", true,
         kTogglHeader + "\r\n" + good + ",\"two\r\nlines\"\r\n\r" + tooLong + "\n" + good + "\n" + tooLong, 2,
         2, 5},
        {"Toggl row at the limit", true, kTogglHeader + "\n" + atLimit, 1, 0, 0},
        {"HEY file of one long line", false, bom + tooLong, 0, 1, 1},
        {"HEY row", false, "start,end,duration,category,notes\n" + heyGood + "\n" + tooLong + "\n" + heyGood,
         2, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportParseResult result = c.toggl ? toggl(c.text) : hey(c.text);
        EXPECT_EQ(result.records.size(), c.records);
        EXPECT_EQ(result.skippedRows, 0) << "a long row is no row with a bad time";
        EXPECT_EQ(result.overlongRows, c.overlong);
        EXPECT_EQ(result.firstOverlongRow, c.firstRow);
    }
}

// A project or category that no tag may be named keeps its row, without a tag.
TEST(CSVImport, NamesNoTagMayHaveLeaveTheirRecordsUntagged) {
    // Covers blanks, zero-width spaces, a byte order mark and control characters. The NUL is
    // appended as a QChar because a C string would end at it. "Work" followed by NUL must not be
    // matched to the existing tag "Work" either.
    for (const QString& name : {QString(" \t "), QString::fromUtf8("\u200B\u200B"), QString(QChar(0xFEFF)),
                                QString("Wo\x01rk"), QStringLiteral("Work") + QChar(0)}) {
        SCOPED_TRACE(name.toStdString());
        const ImportParseResult fromToggl =
            toggl(kTogglHeader + "\n2025-03-07,09:00:00,2025-03-07,10:00:00,\"" + name + "\",note");
        ASSERT_EQ(fromToggl.records.size(), 1);
        EXPECT_FALSE(fromToggl.records[0].categoryName);
        EXPECT_TRUE(fromToggl.newTags.isEmpty());
        // The same names go through the HEY import, where the category is the fourth cell.
        const ImportParseResult fromHey = hey("h\n2025-03-07 09:00,2025-03-07 10:00,x,\"" + name + "\",n\n");
        ASSERT_EQ(fromHey.records.size(), 1);
        EXPECT_FALSE(fromHey.records[0].categoryName);
        EXPECT_TRUE(fromHey.newTags.isEmpty());
    }
}

namespace {

// Everything a parse gives, as text: records in order, the counts, the new tags and their colours.
QStringList described(const ImportParseResult& result) {
    QStringList lines;
    for (const ParsedRecord& record : result.records) {
        // Absent values are written as "(none)", which keeps them apart from empty ones.
        QString line =
            record.startTime.toString(Qt::ISODateWithMs) + " " + record.endTime.toString(Qt::ISODateWithMs) +
            " tag=" + record.categoryName.value_or("(none)") + " notes=" + record.notes.value_or("(none)");
        // A QMap is walked in key order, so equal metadata always gives the same line.
        for (auto it = record.metadata.cbegin(); it != record.metadata.cend(); ++it)
            line += " " + it.key() + "=" + it.value();
        lines.append(line);
    }
    lines.append(QString("skipped %1, zero-length %2, overlong %3 from row %4")
                     .arg(result.skippedRows)
                     .arg(result.zeroDurationRows)
                     .arg(result.overlongRows)
                     .arg(result.firstOverlongRow));
    for (const Tag& tag : result.newTags)
        lines.append("new tag " + tag.name() + " " + tag.color());
    return lines;
}

} // namespace

// Rows are parsed in runs on several threads: whatever the length of a run, and wherever its end
// falls (inside a quoted cell over two lines, a CR LF pair, an overlong row), the result is the one
// a single run gives, and progress only moves forward.
TEST(TogglImport, RunsOnWorkerThreadsParseAsOneRunDoes) {
    const QString header = "Start date,Start time,End date,End time,Project,Description,Client,Tags\r\n";
    // The quoted cell alone has the full permitted length, so the row with its other cells is over
    // the limit.
    const QString overlong = "2025-03-07,09:00:00,2025-03-07,10:00:00,Work,\"" +
                             QString(CSVRecordReader::maximumRecordLength, 'x') + "\",Acme,\n";
    QString text = QString(QChar(0xFEFF)) + header;
    // Each round adds three rows that import (the quoted note over two lines, the zero-length row
    // and the design row) and three that are skipped. These are the row that ends before it starts
    // and the two lines of the stray quote, which finds no proper closing quote and so does not
    // join them. The blank lines count for nothing. This is where the 40 * 3 and 40 * 2 + 40 below
    // come from.
    for (int i = 0; i < 40; ++i) {
        const QString day = QString("2025-03-%1").arg(1 + i % 28, 2, 10, QChar('0'));
        text += day + ",09:00:00," + day + ",10:30:00,Project " + QString::number(i % 5) +
                ",\"Notes over\r\ntwo lines, with \"\"quotes\"\"\",Acme,\r\n";
        text += "\r\n  \n";
        text += day + ",11:00:00," + day + ",11:00:00,,plain note,Beta,\"Review, later\"\n";
        text += day + ",12:00:00," + day + ",11:00:00,Late,ends before it starts,,\n";
        text += "\"" + day + ",13:00:00\nstray quote row," + day + ",14:00:00,x,y\n";
        // Projects that differ in case only: the first spelling in the file is the new tag.
        text += day + ",14:00:00," + day + ",15:00:00," + (i % 2 ? "design" : "Design") +
                ",é̂ combined,Ünïcode,\n";
        // Placed in the middle so that runs before and after the overlong row both have rows to
        // read.
        if (i == 17)
            text += overlong;
    }
    // A run as long as the text covers it all, which makes this the reference. Its counts are
    // checked on their own first, since agreement between runs would not reveal a mistake they
    // share.
    const ImportParseResult whole = TogglImportService(berlin(), text.size()).parse(text, {kWork});
    ASSERT_EQ(whole.records.size(), 40 * 3);
    ASSERT_EQ(whole.skippedRows, 40 * 2 + 40);
    ASSERT_EQ(whole.overlongRows, 1);
    QStringList newNames;
    for (const Tag& tag : whole.newTags)
        newNames.append(tag.name());
    // New tags come in the order the file first names them. "Review" stands second because the
    // zero-length row has no project, and the first entry of its Tags cell is used instead. "Late"
    // is missing because its row was skipped.
    EXPECT_EQ(newNames, QStringList({"Project 0", "Review", "Design", "Project 1", "Project 2", "Project 3",
                                     "Project 4"}));
    const QStringList expected = described(whole);
    // From a single character, shorter than any row, to several thousand, so that ends of runs
    // fall at many different places in the text.
    for (const qsizetype runLength : {1, 7, 50, 61, 200, 1000, 5000}) {
        QList<qint64> reports;
        const ImportParseResult runs =
            TogglImportService(berlin(), runLength).parse(text, {kWork}, [&](qint64 done, qint64 total) {
                // The byte order mark is not counted, hence one less than the size of the text.
                EXPECT_EQ(total, text.size() - 1);
                // The list is filled without a lock, so the parser must not call back from two
                // threads at once.
                reports.append(done);
            });
        EXPECT_EQ(described(runs), expected) << "runs of " << runLength;
        // Equal neighbours pass this check, so progress may repeat a value but not go back. It has
        // to be reported at least once, starting at 0 and ending at the total, as front() and
        // back() need a list that is not empty.
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << "runs of " << runLength;
        EXPECT_EQ(reports.front(), 0);
        EXPECT_EQ(reports.back(), text.size() - 1);
    }
}
