#pragma once

#include "shared/reports/TextMeasurer.h"

#include <QString>

#include <memory>

namespace quorva {

// Measures with the faces that the PDF and PNG conversion draws with: fontconfig resolves
// "Helvetica" and "Helvetica-Bold" (on Debian, URW's Nimbus Sans, which has Helvetica's metrics)
// and HarfBuzz shapes the text with kerning.
class HarfBuzzTextMeasurer : public TextMeasurer {
public:
    HarfBuzzTextMeasurer();
    ~HarfBuzzTextMeasurer() override;

    // Created on first use; safe to share between threads.
    static const HarfBuzzTextMeasurer& shared();

    int width(const QString& text, double fontSize, Weight weight = Weight::Regular) const override;

    // Exact advance in points, before rounding up.
    double advance(const QString& text, double fontSize, Weight weight = Weight::Regular) const;

    // The family and file fontconfig chose, for diagnostics; empty when no face was found, in which
    // case every width is 0.
    QString familyName(Weight weight) const;
    QString fontFile(Weight weight) const;

private:
    struct Face;
    static std::unique_ptr<Face> loadFace(bool bold);

    std::unique_ptr<Face> m_regular;
    std::unique_ptr<Face> m_bold;
};

} // namespace quorva
