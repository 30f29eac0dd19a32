/*
 * Builds a complete QPalette from one of two colour tables and can install it for the whole
 * application when an environment variable names a scheme. applyFromEnvironment ties the parts
 * together: fromEnvironment yields a scheme or nothing, and palette expands that scheme into the
 * three colour groups. The luminance helpers serve the two query functions, which work on any
 * colours or palette and not just on those built here.
 */
#include "ColorScheme.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace quorva::ColorScheme {

namespace {

// The tables below fill these fields by position, and since they all have the same type the
// compiler cannot notice a swap. A field added or moved here must be added or moved in both
// tables.
struct SchemeColors {
    const char* window;
    const char* windowText;
    const char* base;
    const char* alternateBase;
    const char* button;
    const char* light;
    const char* mid;
    const char* dark;
    const char* disabledText;
    const char* placeholder;
    const char* highlight;
    const char* link;
};

// Neutral greys, so that the brand orange of the accents is the only hue; the light one is close to
// Fusion's own standard palette.
constexpr SchemeColors lightColors{"#efeff2", "#1c1c1e", "#ffffff", "#f5f5f7", "#f4f4f6", "#ffffff",
                                   "#b9b9bf", "#9f9fa5", "#a0a0a5", "#8e8e93", "#c8661a", "#1a62c4"};
constexpr SchemeColors darkColors{"#232326", "#ececef", "#1b1b1d", "#2a2a2d", "#36363a", "#4a4a4f",
                                  "#2c2c30", "#141416", "#6f6f75", "#8e8e93", "#c8661a", "#6cb0ff"};

// Undoes the sRGB transfer curve for one channel in the range 0 to 1, because luminance has to be
// summed from linear light. Very dark values lie on the straight part of the curve.
double channel(double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Alpha plays no part in the result, so a translucent colour counts as if it were opaque.
double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

QPalette palette(Scheme scheme) {
    const SchemeColors& c = scheme == Scheme::dark ? darkColors : lightColors;
    const QColor text(c.windowText);
    // This constructor derives a full set of roles from two colours; the loop then replaces the
    // ones it names in each group.
    QPalette palette(QColor(c.button), QColor(c.window));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Disabled widgets differ from the others in two ways: dimmed text here, and a grey
        // selection in place of the accent further down.
        const QColor shown = disabled ? QColor(c.disabledText) : text;
        palette.setColor(group, QPalette::Window, QColor(c.window));
        palette.setColor(group, QPalette::WindowText, shown);
        palette.setColor(group, QPalette::Base, QColor(c.base));
        palette.setColor(group, QPalette::AlternateBase, QColor(c.alternateBase));
        palette.setColor(group, QPalette::Text, shown);
        palette.setColor(group, QPalette::Button, QColor(c.button));
        palette.setColor(group, QPalette::ButtonText, shown);
        palette.setColor(group, QPalette::BrightText, QColor(Qt::white));
        palette.setColor(group, QPalette::Light, QColor(c.light));
        // Derived rather than stored in the table: darker(110) divides the brightness by 1.1,
        // giving a shade slightly below Light.
        palette.setColor(group, QPalette::Midlight, QColor(c.light).darker(110));
        palette.setColor(group, QPalette::Mid, QColor(c.mid));
        palette.setColor(group, QPalette::Dark, QColor(c.dark));
        palette.setColor(group, QPalette::Shadow, QColor(Qt::black));
        palette.setColor(group, QPalette::Highlight, disabled ? QColor(c.mid) : QColor(c.highlight));
        palette.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
        palette.setColor(group, QPalette::Link, QColor(c.link));
        palette.setColor(group, QPalette::LinkVisited, QColor(c.link));
        palette.setColor(group, QPalette::ToolTipBase, QColor(c.base));
        // Takes the full-strength text colour even in the disabled group, so tooltip text is not
        // dimmed.
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, QColor(c.placeholder));
    }
    return palette;
}

// An unset variable reads as an empty string and, like an unknown name, gives no scheme; " Dark "
// still matches after trimming and lowercasing.
std::optional<Scheme> fromEnvironment() {
    const QString name = qEnvironmentVariable(environmentVariable).trimmed().toLower();
    if (name == QLatin1String("dark"))
        return Scheme::dark;
    if (name == QLatin1String("light"))
        return Scheme::light;
    return std::nullopt;
}

void applyFromEnvironment() {
    if (const std::optional<Scheme> scheme = fromEnvironment())
        QGuiApplication::setPalette(palette(*scheme));
}

// The brighter colour goes on top, so the order of the arguments does not matter. The 0.05 keeps
// the divisor above zero: white on black gives 1.05 / 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Compares background with text instead of using a fixed threshold, so it also works for palettes
// from the platform theme. Equal luminances count as light.
bool isDark(const QPalette& palette) {
    return luminance(palette.color(QPalette::Window)) < luminance(palette.color(QPalette::WindowText));
}

} // namespace quorva::ColorScheme
