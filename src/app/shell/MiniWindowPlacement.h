#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

#include <optional>

namespace quorva {

// Where the mini-timer window opens, in Qt's screen coordinates (y grows downwards):
// - under a rectangle (the tray icon's), centred, its top edge 4 px below the rectangle's bottom
//   edge; this also holds in test mode;
// - else, outside test mode, at the remembered origin ("miniWindowOrigin": exactly two numbers);
// - else nowhere in particular (nothing: the window manager decides).
// The result is clamped into the screen's available area, lower bounds first, so a window larger
// than the area ends at its left and top edges.
struct MiniWindowPlacementInput {
    QSizeF windowSize;
    std::optional<QRectF> pendingPlacement;
    QVariant savedOrigin;
    bool testMode = false;
    std::optional<QRectF> screenArea;
};

std::optional<QPointF> placeMiniWindow(const MiniWindowPlacementInput& input);

// The remembered origin when the setting holds exactly two numbers.
std::optional<QPointF> originFromSetting(const QVariant& value);
QVariant originToSetting(QPointF origin);

} // namespace quorva
