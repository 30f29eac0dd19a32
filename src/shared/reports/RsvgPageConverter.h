#pragma once

#include "shared/reports/ReportPageConverter.h"

namespace quorva {

// librsvg lays out the page and cairo writes it: PDF with the fonts embedded, PNG at 2x. Images
// come only from data addresses inside the document; nothing is read from disk or the network.
class RsvgPageConverter : public ReportPageConverter {
public:
    static constexpr double kPageWidth = 842;
    static constexpr double kPageHeight = 595;
    static constexpr int kPixelScale = 2;

    // Page load failures throw ReportError::renderingFailed with librsvg's message; a failing
    // PDF surface throws cairo's message; a PNG that cannot be encoded throws pngGenerationFailed.
    QByteArray toPDF(const QString& svg) override;
    QByteArray toPNG(const QString& svg) override;
};

} // namespace quorva
