#pragma once

#include <QList>
#include <QRect>
#include <QVariant>

#include <optional>

namespace quorva {

// Where a window was left: its frame as the window manager reported it (decorations included) and
// the size of its contents, plus whether it was maximized (the frame is then the one it returns to).
struct WindowFrame {
    QRect frame;
    QSize contentSize;
    bool maximized = false;

    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// Six numbers and a flag: frame x, y, width, height, content width, height, maximized. Anything
// else (a hand-edited file, an older layout) reads as nothing.
std::optional<WindowFrame> windowFrameFromSetting(const QVariant& value);
QVariant windowFrameToSetting(const WindowFrame& frame);

// The frame moved onto the screen area it overlaps most (the first area when it overlaps none) and
// shrunk to fit it if need be; the content shrinks by as much as the frame.
WindowFrame clampWindowFrame(const WindowFrame& saved, const QList<QRect>& screenAreas);

} // namespace quorva
