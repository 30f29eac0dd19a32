#pragma once

#include <QString>

#include <optional>

namespace quorva {

// A colour in OKLCH, the polar form of OKLab. Tag colours are computed here at a fixed lightness
// and chroma and stored as sRGB hexadecimal text ("#" and six upper-case digits).
class OKLCH {
public:
    enum class BrandHue { purple, orange, blue };
    enum class BrandVariation { vivid, deep };

    struct Lab {
        double l, a, b;
    };
    struct RGB {
        double r, g, b;
    };

    constexpr OKLCH(double lightness, double chroma, double hue)
        : m_lightness(lightness), m_chroma(chroma), m_hue(hue) {}

    // Reads "#RRGGBB" or "RRGGBB" (spaces and tabs around it allowed, either case); nothing for
    // any other text.
    static std::optional<OKLCH> fromHex(const QString& text);

    // Lightness and chroma of every tag colour; only the hue differs between tags.
    static const OKLCH tagBase;
    static const OKLCH purpleVivid;
    static const OKLCH purpleDeep;
    static const OKLCH orangeVivid;
    static const OKLCH blueVivid;

    static OKLCH tagColor(double hue);
    // The brand colours differ in hue; each hue comes vivid or deep, which sets lightness and chroma.
    static constexpr OKLCH brandColor(BrandHue hue, BrandVariation variation) {
        return OKLCH(lightness(variation), chroma(variation), rawValue(hue));
    }

    static constexpr double rawValue(BrandHue hue) {
        switch (hue) {
        case BrandHue::purple:
            return 285;
        case BrandHue::orange:
            return 55;
        case BrandHue::blue:
            return 235;
        }
        return 0;
    }
    // Only the exact hues 285, 55 and 235 name a brand hue.
    static std::optional<BrandHue> brandHue(double rawValue);
    static constexpr double lightness(BrandVariation variation) {
        return variation == BrandVariation::vivid ? 0.68 : 0.42;
    }
    static constexpr double chroma(BrandVariation variation) {
        return variation == BrandVariation::vivid ? 0.18 : 0.14;
    }

    constexpr double lightness() const { return m_lightness; }
    constexpr double chroma() const { return m_chroma; }
    // Degrees; any real value, used through its sine and cosine (370 is the same colour as 10).
    constexpr double hue() const { return m_hue; }

    Lab toOKLab() const;
    // Not clamped: colours outside the sRGB gamut give components below 0 or above 1.
    RGB toLinearRGB() const;
    // Gamma-encoded sRGB, each channel clipped to 0..1 (no other gamut mapping).
    RGB toRGB() const;
    QString toHex() const;
    // WCAG 2 relative luminance of the clipped colour, 0..1.
    double relativeLuminance() const;

private:
    double m_lightness;
    double m_chroma;
    double m_hue;
};

inline constexpr OKLCH OKLCH::tagBase{0.5579, 0.1147, 0};
inline constexpr OKLCH OKLCH::purpleVivid = brandColor(BrandHue::purple, BrandVariation::vivid);
inline constexpr OKLCH OKLCH::purpleDeep = brandColor(BrandHue::purple, BrandVariation::deep);
inline constexpr OKLCH OKLCH::orangeVivid = brandColor(BrandHue::orange, BrandVariation::vivid);
inline constexpr OKLCH OKLCH::blueVivid = brandColor(BrandHue::blue, BrandVariation::vivid);

} // namespace quorva
