/*
 * Checks the way from a file on disk to parsed records: reading text leniently, decoding UTF-8
 * strictly in pieces, reading raw bytes, and refusing unsuitable files with a readable message.
 * The piece tests place characters and damage around multiples of one megabyte and compare with a
 * decoder that sees the bytes in one go. The last two tests use the Toggl importer to check
 * progress reports and the sharing of repeated values. Files are written to temporary folders that
 * vanish with each test.
 */
#include "shared/reports/ImportFile.h"
#include "shared/reports/CSVRecordReader.h"
#include "shared/reports/TogglImportService.h"

#include "ReportTestSupport.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorva;

namespace {

// Gives the message of the refusal, or an empty string if the file could be read, so a missing
// refusal shows up as a mismatch with the expected text.
QString errorOf(const QString& path) {
    try {
        ImportFile::read(path);
    } catch (const ImportFileError& error) {
        return error.message();
    }
    return QString();
}

const QString kHeader = "Start date,Start time,End date,End time,Project,Client,Description\n";

// Rows differ only in the note, which repeats every three rows: rows 0, 3 and 6 all say "Note 0".
QString rows(int count) {
    QString text = kHeader;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("2025-03-07,09:00:00,2025-03-07,10:00:00,Work,Acme,Note %1\n").arg(i % 3);
    return text;
}

} // namespace

TEST(ImportFile, ReadsTextAcrossPieceBoundaries) {
    QTemporaryDir folder;
    // A three-byte character right where the first megabyte ends, and a damaged byte.
    const QByteArray bytes = QByteArray(1024 * 1024 - 1, 'a') + "\xE2\x82\xAC" + "b\xFF" + "c";
    const QString text = ImportFile::read(test::writeFile(folder.filePath("a.csv"), bytes));
    EXPECT_EQ(text, QString(1024 * 1024 - 1, 'a') + QChar(0x20AC) + "b" + QChar(0xFFFD) + "c");
    EXPECT_EQ(text, CSVRecordReader::decodeLenient(bytes));
    // A character cut off by the end of the file is not an error in this lenient path; the result
    // must equal that of the shared decoder.
    const QByteArray cut = "x\xE2\x82";
    EXPECT_EQ(ImportFile::read(test::writeFile(folder.filePath("cut.csv"), cut)),
              CSVRecordReader::decodeLenient(cut));
    EXPECT_EQ(ImportFile::read(test::writeFile(folder.filePath("empty.csv"), "")), QString());
}

// Decoded in pieces of a megabyte on several threads: characters of two, three and four bytes
// across every piece boundary, a byte-order mark at the start (dropped) and at a piece's start
// (kept), and damage anywhere, even in a piece's first or last bytes, refuses the whole text.
TEST(ImportFile, DecodesPiecesAsOneText) {
    const qsizetype piece = 1024 * 1024;
    const auto whole = [](const QByteArray& bytes) -> std::optional<QString> {
        // Stateless makes a character left unfinished at the end count as an error instead of
        // being held back for more input.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion only runs when its result is assigned to a QString, so hasError() means
        // something only after this line.
        QString text = decoder(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    };
    const QByteArray bom = "\xEF\xBB\xBF";
    QList<QByteArray> texts = {QByteArray(), "plain", bom + "after a mark", bom};
    for (const QByteArray& character :
         {QByteArray("\xC3\xA9"), QByteArray("\xE2\x82\xAC"), QByteArray("\xF0\x9F\x98\x80"), bom}) {
        // A three-byte character gets offsets 0, 1 and 2: starting exactly on the cut, then with
        // one and with two bytes before it.
        for (qsizetype before = 0; before < character.size(); ++before) {
            // The character starts `before` bytes ahead of the first and of the second cut.
            texts.append(QByteArray(piece - before, 'a') + character + "b");
            // The leading mark takes three bytes, hence the minus 3: the character starts at 2 *
            // piece - before, counted from the beginning of the text.
            texts.append(bom + QByteArray(2 * piece - before - 3, 'a') + character + QByteArray(5, 'c'));
        }
    }
    // An impossible byte, a character missing its last byte, and four continuation bytes in a row,
    // one more than a valid character can have.
    for (const QByteArray& damage :
         {QByteArray("\xFF"), QByteArray("\xE2\x82"), QByteArray("\x80\x80\x80\x80")}) {
        for (const qsizetype at : {qsizetype(0), piece - 2, piece - 1, piece, piece + 1, 2 * piece}) {
            QByteArray bytes(2 * piece, 'x');
            bytes.insert(at, damage);
            texts.append(bytes);
        }
        texts.append(QByteArray(piece, 'y') + damage);
    }
    for (const QByteArray& bytes : texts) {
        const std::optional<QString> expected = whole(bytes);
        const std::optional<QString> decoded = ImportFile::decodeUtf8(bytes);
        // Must stop on a mismatch, as decoded is dereferenced below whenever a text is expected.
        ASSERT_EQ(decoded.has_value(), expected.has_value())
            << bytes.size() << " " << bytes.right(8).toHex().constData();
        if (expected) {
            EXPECT_TRUE(*decoded == *expected) << bytes.size() << " " << bytes.right(8).toHex().constData();
        }
    }
}

TEST(ImportFile, RefusesWhatItCannotOrShouldNotRead) {
    QTemporaryDir folder;
    const QString big = folder.filePath("big.csv");
    const int fd = ::open(big.toUtf8().constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing any data. One byte over the limit is reported as 129 MB, so
    // the size in the message is rounded up and does not look equal to the 128 MB allowed.
    ASSERT_EQ(::ftruncate(fd, ImportFile::maximumSize + 1), 0);
    ::close(fd);
    EXPECT_EQ(errorOf(big), "The file is too large to import (129 MB). Quorva imports files of up to 128 MB: "
                            "export a shorter date range and import the parts one after the other.");

    const QString fifo = folder.filePath("pipe.csv");
    // An ordinary open for reading waits on a pipe until someone writes to it. Nobody does here,
    // so the refusal has to come without such a wait.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0644), 0);
    EXPECT_EQ(errorOf(fifo), "pipe.csv cannot be imported: it is not a regular file.");
    EXPECT_EQ(errorOf(folder.filePath("gone.csv")), "The file gone.csv does not exist.");
}

// The bytes as they are, however long, into a buffer of their own size; a file above the limit is
// refused as the checks refuse it.
TEST(ImportFile, ReadsBytesWhole) {
    QTemporaryDir folder;
    // Digits every 4093 bytes mark positions, for example '3' at 4093 and '6' at 8186. The step
    // does not divide a megabyte, so blocks that were swapped or repeated would not compare equal.
    QByteArray large(5 * 1024 * 1024 + 3, 'a');
    for (qsizetype i = 0; i < large.size(); i += 4093)
        large[i] = char('0' + i % 10);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("x"),
                                    QByteArray("\xEF\xBB\xBF"
                                               "a,b\r\n"),
                                    large}) {
        const QByteArray read = ImportFile::readBytes(test::writeFile(folder.filePath("a.csv"), bytes));
        EXPECT_TRUE(read == bytes) << bytes.size();
    }

    const QString big = folder.filePath("big.csv");
    const int fd = ::open(big.toUtf8().constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, ImportFile::maximumSize + 1), 0);
    ::close(fd);
    EXPECT_THROW(ImportFile::readBytes(big), ImportFileError);
}

TEST(ImportProgress, ReportsAdvanceToTheEnd) {
    const QString text = rows(5000);
    QList<qint64> reports;
    const ImportParseResult result =
        TogglImportService(quorva::testing::berlin()).parse(text, {}, [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, text.size());
            reports.append(done);
        });
    EXPECT_EQ(result.records.size(), 5000);
    // About one hundred reports for 5000 rows: enough for a smooth display without a call per row.
    // Positions count characters of the text, start at 0 and end at its full length.
    EXPECT_GE(reports.size(), 90);
    EXPECT_LE(reports.size(), 110);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), text.size());
}

// A million rows name the same few values: each is held once, not once per row.
TEST(ImportMemory, RepeatedValuesAreHeldOnce) {
    const ImportParseResult result = TogglImportService(quorva::testing::berlin()).parse(rows(7), {});
    ASSERT_EQ(result.records.size(), 7);
    const ParsedRecord& first = result.records[0];
    const ParsedRecord& fourth = result.records[3];
    EXPECT_EQ(first.notes, fourth.notes);
    // Equal text is not enough: isSharedWith holds only if both strings use the same buffer. The
    // same goes for the category and for the whole metadata map.
    EXPECT_TRUE(first.notes->isSharedWith(*fourth.notes));
    EXPECT_TRUE(first.categoryName->isSharedWith(*result.records[6].categoryName));
    EXPECT_TRUE(first.metadata.isSharedWith(result.records[6].metadata));
    EXPECT_EQ(first.metadata, (QMap<QString, QString>{
                                  {"source", "toggl"}, {"toggl.project", "Work"}, {"toggl.client", "Acme"}}));
    // Times are held in UTC although the text was read as Berlin time; the next comparison is
    // between instants, so 08:00 UTC equals 09:00 in Berlin.
    EXPECT_EQ(first.startTime.timeSpec(), Qt::UTC);
    EXPECT_EQ(first.startTime, quorva::testing::at(quorva::testing::berlin(), 2025, 3, 7, 9));
}
