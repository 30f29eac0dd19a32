/*
 * Renders note items in three columns and checks where they land, where long comments are cut and
 * which images are drawn. Small helpers build the items, an image map and the page, then pull
 * texts and image positions back out of the SVG with regular expressions, in the order they were
 * written. Some pages are also compared with golden files. Expected numbers rest on
 * FakeTextMeasurer, so they can be worked out by hand.
 */
#include "shared/reports/ReportNotesColumns.h"
#include "shared/reports/ReportTextFitter.h"
#include "shared/reports/SVGBuilder.h"
#include "shared/reports/SVGReportRenderer.h"

#include "ReportTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quorva;
using namespace quorva::testing;

namespace {

const FakeTextMeasurer kMeasurer;

ReportCommentItem note(int n, const QString& comment, QStringList images = {},
                       std::optional<QString> color = QString("#445566")) {
    return {uuid(n), at(berlin(), 2025, 3, 1), QString("Tag"), std::move(color), comment, std::move(images)};
}

// Without day items there is no chart, so the notes begin near the top of the page;
// NoImageReachesBelowTheLimit adds a day to move them down.
ReportData notesOnly(QList<ReportCommentItem> items) {
    ReportData data;
    data.title = "Time Report";
    data.dateRange = "Mar 1, 2025 - Mar 31, 2025";
    data.commentItems = std::move(items);
    return data;
}

ReportImageMap imagesFor(const QList<ReportCommentItem>& items) {
    ReportImageMap map;
    for (const ReportCommentItem& item : items) {
        // The key pairs record id and filename, so equal names on different records stay separate.
        // The bytes "img" appear in the page as aW1n and match no known signature, so the type
        // comes from the name.
        for (const QString& name : item.imageFilenames)
            map.insert({item.recordId, name}, QByteArray("img"));
    }
    return map;
}

QString render(const ReportData& data, const ReportImageMap& images = {}) {
    return SVGReportRenderer(kMeasurer, usEnglishInBerlin()).renderInternal(data, images);
}

QStringList texts(const QString& svg) {
    QStringList found;
    // An empty text element gives an empty string, and XML escapes in the content are left as they
    // are.
    static const QRegularExpression pattern(QStringLiteral(">([^<]*)</text>"));
    for (auto it = pattern.globalMatch(svg); it.hasNext();)
        found.append(it.next().captured(1));
    return found;
}

QList<std::pair<double, double>> imagePositions(const QString& svg) {
    QList<std::pair<double, double>> positions;
    // Relies on x and y being the first two attributes, in this order.
    static const QRegularExpression pattern(QStringLiteral("<image x=\"([^\"]*)\" y=\"([^\"]*)\""));
    for (auto it = pattern.globalMatch(svg); it.hasNext();) {
        const auto match = it.next();
        positions.append({match.captured(1).toDouble(), match.captured(2).toDouble()});
    }
    return positions;
}

} // namespace

TEST(ReportNotesColumns, ItemsAreDealtToThreeColumnsInTurn) {
    QList<ReportCommentItem> items;
    for (int i = 1; i <= 7; ++i)
        items.append(note(i, QString("Note %1").arg(i)));
    const QString svg = render(notesOnly(items));
    expectGolden("notes-dealing.svg", svg.toUtf8());
    const QStringList all = texts(svg);
    const QStringList notes = all.filter(QRegularExpression("^Note \\d$"));
    // Item i goes to column (i - 1) % 3, and the columns are written one after the other, so 1, 4
    // and 7 come first.
    EXPECT_EQ(notes, (QStringList{"Note 1", "Note 4", "Note 7", "Note 2", "Note 5", "Note 3", "Note 6"}));
    EXPECT_TRUE(svg.contains("<text x=\"299.0\" y=\"141.0\""));
    EXPECT_TRUE(svg.contains("<text x=\"558.0\" y=\"141.0\""));
    // The separator lies 8 below the baseline and is 195.2 long, 0.8 of the 244-point line. The
    // long fraction is the double as computed, not rounded.
    EXPECT_TRUE(svg.contains(
        "<line x1=\"40.0\" y1=\"149.0\" x2=\"235.20000000000002\" y2=\"149.0\" stroke=\"#eeeeee\""));
}

TEST(ReportNotesColumns, LongCommentsStopAtSixLines) {
    // Characters are 5.5 points wide at size 11: two of these words never share a 244-point line.
    const QString word = "abcdefghijklmnopqrstuvwxyzABCD";
    const QString tenLines = QStringList(10, word).join(' ');
    const QString sixLines = QStringList(6, word).join(' ');
    // 44 characters take 242 of the 244 points, so the sixth line fits by itself but has no room
    // for three more dots.
    const QString wideSixth = QStringList(5, word).join('\n') + "\n" + QString(44, 'x') + "\nmore";
    // The sixth line is the empty one: the cut mark then stands alone, and 7 is not drawn.
    const QString emptySixth = "1\n2\n3\n4\n5\n\n7";
    const QString svg =
        render(notesOnly({note(1, tenLines), note(2, sixLines), note(3, wideSixth), note(4, emptySixth)}));
    expectGolden("notes-six-line-cut.svg", svg.toUtf8());
    const QStringList all = texts(svg);
    // Counts only texts equal to the word. tenLines gives 5, because its sixth line ends in dots;
    // sixLines gives 6, since nothing follows to be cut; wideSixth gives 5.
    EXPECT_EQ(all.count(word), 5 + 6 + 5);
    EXPECT_TRUE(all.contains(word + "..."));
    EXPECT_TRUE(all.contains(QString(39, 'x') + "......"));
    EXPECT_TRUE(all.contains("..."));
    EXPECT_FALSE(all.contains("7"));
}

TEST(ReportNotesColumns, ParagraphsAndWideWords) {
    // An empty paragraph keeps its line: the baseline moves from 141 to 155 and the text there has
    // no content. The 60-character word needs 330 points and is cut to 41 characters plus three
    // dots, 44 * 5.5 = 242; tail goes on a line of its own.
    const QString svg = render(notesOnly({note(1, "a\n\nb"), note(2, QString(60, 'w') + " tail")}));
    const QStringList all = texts(svg);
    EXPECT_TRUE(svg.contains(
        "<text x=\"40.0\" y=\"155.0\" font-family=\"-apple-system, Helvetica, Arial, sans-serif\" "
        "font-size=\"11.0\" font-weight=\"400\" fill=\"#333333\"></text>"));
    EXPECT_TRUE(all.contains(QString(41, 'w') + "..."));
    EXPECT_TRUE(all.contains("tail"));
}

TEST(ReportNotesColumns, ImagesTwoToARowAndOnlyAvailableOnes) {
    const QList<ReportCommentItem> items = {note(1, "three", {"a.JPG", "b.heic", "c"}), note(2, "m"),
                                            note(3, "r"), note(4, "next")};
    ReportImageMap images = imagesFor(items);
    // The same filename under another record: note 2 does not list it, and note 1 must still draw
    // its own bytes, as the count of two PNG images shows.
    images.insert({uuid(2), "b.heic"}, "other record");
    const QString svg = render(notesOnly(items), images);
    expectGolden("notes-image-rows.svg", svg.toUtf8());
    // Images are 85 apart both ways, so the third opens a row at 149 + 85 = 234.
    EXPECT_EQ(imagePositions(svg), (QList<std::pair<double, double>>{{40, 149}, {125, 149}, {40, 234}}));
    EXPECT_TRUE(svg.contains("href=\"data:image/jpeg;base64,aW1n\""));
    EXPECT_EQ(svg.count("href=\"data:image/png;base64,aW1n\""), 2);
    // The next item starts 85 + 5 + 10 below the last row's top.
    EXPECT_TRUE(svg.contains("<text x=\"40.0\" y=\"345.0\""));
}

TEST(ReportNotesColumns, NoImageReachesBelowTheLimit) {
    ReportData data = notesOnly({note(1, "", {"1.png", "2.png", "3.png"})});
    data.dayItems = {{at(berlin(), 2025, 3, 1), 1, {}}}; // the chart pushes the notes down to 330
    const QString svg = render(data, imagesFor(data.commentItems));
    // The third image would open a row at 450 and end at 530.
    EXPECT_EQ(imagePositions(svg), (QList<std::pair<double, double>>{{40, 365}, {125, 365}}));
    for (const auto& [x, y] : imagePositions(svg))
        EXPECT_LT(y + 80, 520);
}

TEST(ReportNotesColumns, AColumnDrawsAtMostEightImages) {
    QList<ReportCommentItem> items;
    // Five notes offer ten images. The m and r notes below fill the second and third place of each
    // round, so dealing puts these five into the first column.
    for (int i = 0; i < 5; ++i)
        items.append(note(3 * i + 1, "", {"a.png", "b.png"}));
    const ReportTextFitter fitter(kMeasurer);
    const ReportNotesColumns notes(fitter);
    SVGBuilder builder(842, 595);
    // Tall column so that only the limit of eight stops the images.
    notes.render(builder,
                 {items[0], note(90, "m"), note(91, "r"), items[1], note(92, "m"), note(93, "r"), items[2],
                  note(94, "m"), note(95, "r"), items[3], note(96, "m"), note(97, "r"), items[4]},
                 -2000, imagesFor(items));
    const QString svg = builder.build();
    EXPECT_EQ(svg.count("<image "), 8);
}

TEST(ReportNotesColumns, AnItemWithoutTextOrImagesIsADotAndASeparator) {
    const QString svg = render(notesOnly({note(1, "", {"gone.png"})}));
    EXPECT_TRUE(svg.contains("<circle cx=\"32.0\" cy=\"136.0\" r=\"4.0\" fill=\"#445566\"/>"));
    EXPECT_TRUE(svg.contains("<line x1=\"40.0\" y1=\"135.0\""));
}

TEST(ReportNotesColumns, MimeTypesFromTheExtension) {
    // Case is ignored, and a name without a known extension falls back to PNG. In dir.x/h the dot
    // belongs to the directory, so there is no extension.
    const struct {
        const char* name;
        const char* type;
    } rows[] = {{"a.JPG", "image/jpeg"}, {"b.jpeg", "image/jpeg"}, {"c.png", "image/png"},
                {"d.gif", "image/gif"},  {"e.WebP", "image/webp"}, {"f.heic", "image/png"},
                {"g", "image/png"},      {"dir.x/h", "image/png"}};
    for (const auto& row : rows)
        EXPECT_EQ(ReportNotesColumns::mimeTypeForFilename(row.name), row.type) << row.name;
}

// An image whose bytes are not what its name says vanished from PDF and PNG: the renderer refuses
// data of another type than declared. The first bytes decide; the name only when they tell nothing.
TEST(ReportNotesColumns, MimeTypesFromTheFirstBytes) {
    const struct {
        // A QByteArray made from a literal alone ends at its first zero byte, so signatures with
        // zeros inside need the explicit length. The literals are split before ftyp because its f
        // would be read as another digit of the hex escape.
        QByteArray bytes;
        const char* name;
        const char* type;
    } rows[] = {
        {QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "photo.png", "image/jpeg"},
        {"\x89PNG\r\n\x1A\n\0\0", "photo.jpg", "image/png"},
        {"GIF89a\x01\0", "photo", "image/gif"},
        {QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16), "photo.jpeg", "image/webp"},
        {QByteArray("\0\0\0\x18"
                    "ftypheic\0\0\0\0",
                    16),
         "IMG_0001.png", "image/heic"},
        {QByteArray("\0\0\0\x18"
                    "ftypmif1\0\0\0\0",
                    16),
         "IMG_0002", "image/heif"},
        {QByteArray("\0\0\0\x1C"
                    "ftypavif\0\0\0\0",
                    16),
         "x.png", "image/avif"},
        {"unknown bytes", "a.JPG", "image/jpeg"},
        {"", "b.gif", "image/gif"},
        {"RIFF", "c", "image/png"},
    };
    // RIFF without WEBP behind it decides nothing, so c, which has no extension, ends as PNG.
    // Empty bytes also leave the choice to the name.
    for (const auto& row : rows)
        EXPECT_EQ(ReportNotesColumns::mimeType(row.bytes, row.name), row.type) << row.name;

    // In the page: a JPEG saved under a PNG name is embedded as a JPEG.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
    ReportImageMap images;
    images.insert({uuid(1), "cam.png"}, jpeg);
    const QString svg = render(notesOnly({note(1, "", {"cam.png"})}), images);
    EXPECT_TRUE(svg.contains("href=\"data:image/jpeg;base64," + jpeg.toBase64() + "\"")) << svg.toStdString();
}
