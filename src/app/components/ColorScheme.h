#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

namespace quorva {

// The light and dark palettes the windows can be started with. Normally the palette is the
// platform theme's (KDE, qt6ct, GTK, the desktop portal) and the views follow it through Theme;
// QUORVA_COLOR_SCHEME=dark or =light replaces it, for desktops whose platform theme hands Qt no
// dark palette and for scripts/screenshots, which pictures every window in both.
namespace ColorScheme {

enum class Scheme { light, dark };

inline constexpr const char* environmentVariable = "QUORVA_COLOR_SCHEME";

QPalette palette(Scheme scheme);
// The scheme QUORVA_COLOR_SCHEME names ("dark" or "light", any case), or none.
std::optional<Scheme> fromEnvironment();
// Sets the application palette from QUORVA_COLOR_SCHEME when it names a scheme.
void applyFromEnvironment();

// WCAG's contrast ratio of two opaque colours: 1 (same luminance) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
bool isDark(const QPalette& palette);

} // namespace ColorScheme
} // namespace quorva
