#pragma once

#include "shared/reports/ReportData.h"
#include "shared/reports/ReportImageProviderProtocol.h"

#include <QList>
#include <QString>

namespace quorva {

class SVGBuilder;
class ReportTextFitter;

// The notes section of the report page: comments and images of the commented records, dealt out to
// three columns and cut off above the footer.
class ReportNotesColumns {
public:
    static constexpr int kColumns = 3;
    static constexpr double kColumnWidth = 244;
    static constexpr int kMaxLines = 6;
    static constexpr int kMaxImagesPerColumn = 8;

    explicit ReportNotesColumns(const ReportTextFitter& fitter) : m_fitter(fitter) {}

    void render(SVGBuilder& builder, const QList<ReportCommentItem>& items, double y,
                const ReportImageMap& images) const;

    static QString mimeTypeForFilename(const QString& filename);
    // The type the image's first bytes show, or the name's when they show none: a renderer refuses
    // data whose type is given wrongly, and a photo may be named .heic or have no extension at all.
    static QString mimeType(const QByteArray& bytes, const QString& filename);

private:
    double renderItem(SVGBuilder& builder, const ReportCommentItem& item, double x, double y, int& imageCount,
                      const ReportImageMap& images) const;

    const ReportTextFitter& m_fitter;
};

} // namespace quorva
