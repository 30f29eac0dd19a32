#pragma once

#include <QColor>
#include <QString>

namespace quorva {

// Tag colours are stored as text ("#1E90FF"); every view that paints one goes through here so a
// malformed text always gives the same visible result (opaque black) instead of an invalid colour.
//
//   3 characters  RGB, each digit doubled (#F00 is red)
//   6 characters  RRGGBB
//   8 characters  AARRGGBB (alpha first)
//   other         opaque black
//
// The length counted is that of the text after trimming non-alphanumeric characters at both ends,
// not the number of digits read: "0x12AB" has six characters and reads as 0x12AB.
namespace ColorHex {

QColor color(const QString& text);
// Black on light colours, white on dark ones; white for anything that is not 3 or 6 characters.
QColor contrastingTextColor(const QString& text);
// The muted orange of the history's calendar and grids.
QColor brandOrangeMuted();

} // namespace ColorHex
} // namespace quorva
