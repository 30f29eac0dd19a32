/*
 * Draws commented records as three side-by-side columns of text, image tiles and separator lines
 * in an SVG. render deals the items out and walks one column at a time, carrying a y position that
 * renderItem takes as the top of one item and returns as the top of the next. A running image
 * count passes through the same calls by reference. Comments are wrapped by the fitter before they
 * are emitted, and images are embedded as data addresses whose type comes from mimeType.
 */
#include "shared/reports/ReportNotesColumns.h"

#include "shared/reports/ReportTextFitter.h"
#include "shared/reports/SVGBuilder.h"

#include <array>

namespace quorva {
namespace {

constexpr double kLeft = 40;
// The 244-point column plus a 15-point gap: columns start at 40, 299 and 558, and the last one
// ends at 802.
constexpr double kColumnStep = 259;
constexpr double kTextSize = 11;
constexpr double kLineHeight = 14;
constexpr double kImageSize = 80;
constexpr double kImageStep = 85;
// Nothing below these may be drawn: the footer sits at 565.
constexpr double kItemLimit = 500;
constexpr double kTextLimit = 510;
constexpr double kImageLimit = 520;

using A = SVGBuilder::Attribute;
QLatin1StringView n(const char* name) {
    return QLatin1StringView(name);
}

} // namespace

void ReportNotesColumns::render(SVGBuilder& builder, const QList<ReportCommentItem>& items, double y0,
                                const ReportImageMap& images) const {
    builder.addText(kLeft, y0 + 10 - 5, 14, 700, QStringLiteral("#1a1a1a"), QStringLiteral("Notes"));

    std::array<QList<const ReportCommentItem*>, kColumns> columns;
    // Round robin by index: items 0, 3 and 6 go to the first column, 1, 4 and 7 to the second. The
    // lists hold pointers into items, which must stay unchanged while they are in use.
    for (qsizetype i = 0; i < items.size(); ++i)
        columns[static_cast<size_t>(i % kColumns)].append(&items[i]);

    for (int c = 0; c < kColumns; ++c) {
        const double x = kLeft + kColumnStep * c;
        double y = y0 + 10 + 20;
        int imageCount = 0;
        for (const ReportCommentItem* item : columns[static_cast<size_t>(c)]) {
            // An item may only start above this limit; once one cannot, the rest of this column is
            // dropped, while the next columns still get their turn.
            if (!(y < kItemLimit))
                break;
            y = renderItem(builder, *item, x, y, imageCount, images);
        }
    }
}

double ReportNotesColumns::renderItem(SVGBuilder& builder, const ReportCommentItem& item, double x, double y,
                                      int& imageCount, const ReportImageMap& images) const {
    if (item.tagColor) {
        builder.addEmpty(n("circle"),
                         {A{n("cx"), SVGBuilder::number(x - 8)}, A{n("cy"), SVGBuilder::number(y + 6)},
                          A{n("r"), SVGBuilder::number(4)}, A{n("fill"), *item.tagColor}});
    }

    if (!item.comment.isEmpty()) {
        const QStringList lines = m_fitter.wrapWithNewlines(item.comment, kColumnWidth, kTextSize);
        const qsizetype shown = std::min<qsizetype>(kMaxLines, lines.size());
        for (qsizetype k = 0; k < shown; ++k) {
            if (!(y < kTextLimit))
                break;
            QString text = lines[k];
            // The last line shown says that the comment goes on.
            if (k == kMaxLines - 1 && lines.size() > kMaxLines)
                text = m_fitter.truncate(text, kColumnWidth - 10, kTextSize) + QStringLiteral("...");
            builder.addText(x, y + 11, kTextSize, 400, QStringLiteral("#333333"), text);
            y += kLineHeight;
        }
    }

    // Names without an entry in images are filtered out first, so they take up no tile, and an
    // item with none of its images present leaves no blank space.
    QStringList available;
    for (const QString& filename : item.imageFilenames) {
        if (images.contains({item.recordId, filename}))
            available.append(filename);
    }
    if (!available.isEmpty() && imageCount < kMaxImagesPerColumn) {
        y += 5;
        double imageX = x;
        for (const QString& filename : available) {
            if (imageCount >= kMaxImagesPerColumn)
                break;
            // Decide the row first, so that an image opening a new row is tested where it would
            // really stand.
            double rowY = y;
            double nextX = imageX;
            // Two tiles fit in a row: with x at 40 the column ends at 284, the second tile spans
            // 125 to 205, and a third would reach 290, so it goes back to 40, 85 lower.
            if (imageX + kImageSize > x + kColumnWidth) {
                nextX = x;
                rowY = y + kImageStep;
            }
            if (!(rowY + kImageSize < kImageLimit))
                break;
            imageX = nextX;
            y = rowY;
            const QByteArray& bytes = images.find({item.recordId, filename}).value();
            builder.addEmpty(
                n("image"),
                {A{n("x"), SVGBuilder::number(imageX)}, A{n("y"), SVGBuilder::number(y)},
                 A{n("width"), SVGBuilder::number(kImageSize)},
                 A{n("height"), SVGBuilder::number(kImageSize)},
                 A{n("href"), QStringLiteral("data:") + mimeType(bytes, filename) +
                                  QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64())},
                 A{n("preserveAspectRatio"), QStringLiteral("xMidYMid slice")}});
            ++imageCount;
            imageX += kImageStep;
        }
        y += kImageStep;
    }

    const double separator = y + 5;
    // The line is left out near the footer, but the returned y still advances, which lets render
    // end the column.
    if (separator < kTextLimit) {
        builder.addEmpty(
            n("line"), {A{n("x1"), SVGBuilder::number(x)}, A{n("y1"), SVGBuilder::number(separator)},
                        A{n("x2"), SVGBuilder::number(x + kColumnWidth * 0.8)},
                        A{n("y2"), SVGBuilder::number(separator)}, A{n("stroke"), QStringLiteral("#eeeeee")},
                        A{n("stroke-width"), SVGBuilder::number(1)}});
    }
    return separator + 10;
}

QString ReportNotesColumns::mimeTypeForFilename(const QString& filename) {
    // The folder part goes first so that a dot in it is not taken for an extension: a.b/photo has
    // none and falls through to PNG. Without a slash the index is -1, so mid starts at 0.
    const QString name = filename.mid(filename.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/png");
}

QString ReportNotesColumns::mimeType(const QByteArray& bytes, const QString& filename) {
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // RIFF also wraps other formats, so the kind at offset 8 decides. On short data mid gives
    // fewer bytes and the comparison just fails.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (bytes.startsWith("BM"))
        return QStringLiteral("image/bmp");
    // The explicit length keeps the zero byte inside the signature; as plain C strings they would
    // end there, and MM alone would match.
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("image/tiff");
    // ISO base media files name their kind in the brand after "ftyp".
    if (bytes.mid(4, 4) == "ftyp") {
        const QByteArray brand = bytes.mid(8, 4);
        if (brand == "avif" || brand == "avis")
            return QStringLiteral("image/avif");
        if (brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" || brand == "heim" ||
            brand == "heis")
            return QStringLiteral("image/heic");
        return QStringLiteral("image/heif");
    }
    return mimeTypeForFilename(filename);
}

} // namespace quorva
