/*
 * Forwards each call unchanged to ColorHex, so QML and C++ get the same colour for a text.
 */
#include "Colors.h"

#include "ColorHex.h"

namespace quorva {

QColor Colors::fromHex(const QString& text) {
    return ColorHex::color(text);
}

QColor Colors::contrastingText(const QString& text) {
    return ColorHex::contrastingTextColor(text);
}

QColor Colors::brandOrangeMuted() {
    return ColorHex::brandOrangeMuted();
}

} // namespace quorva
