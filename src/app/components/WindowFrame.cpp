/*
 * Turns a window's saved placement into a flat settings list and back, and fits it to the screens
 * present now. Reading is strict: a wrong type, length, number or an empty size gives nothing, so
 * a frame that was read has positive sizes before it is clamped.
 */
#include "WindowFrame.h"

#include <QVariantList>

#include <algorithm>

namespace quorva {

std::optional<WindowFrame> windowFrameFromSetting(const QVariant& value) {
    // A list of strings is accepted as well, since toInt() below also parses numbers held as text.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    const QVariantList list = value.toList();
    if (list.size() != 7)
        return std::nullopt;
    int numbers[7] = {};
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        numbers[i] = list[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    WindowFrame frame{QRect(numbers[0], numbers[1], numbers[2], numbers[3]), QSize(numbers[4], numbers[5]),
                      numbers[6] != 0};
    if (frame.frame.isEmpty() || frame.contentSize.isEmpty())
        return std::nullopt;
    return frame;
}

QVariant windowFrameToSetting(const WindowFrame& frame) {
    const QRect& r = frame.frame;
    return QVariantList{r.x(),
                        r.y(),
                        r.width(),
                        r.height(),
                        frame.contentSize.width(),
                        frame.contentSize.height(),
                        frame.maximized ? 1 : 0};
}

WindowFrame clampWindowFrame(const WindowFrame& saved, const QList<QRect>& screenAreas) {
    if (screenAreas.isEmpty())
        return saved;
    QRect area = screenAreas.first();
    qint64 overlap = 0;
    for (const QRect& candidate : screenAreas) {
        const QRect shared = candidate.intersected(saved.frame);
        const qint64 size = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (size > overlap) {
            overlap = size;
            area = candidate;
        }
    }
    WindowFrame placed = saved;
    const int width = std::min(saved.frame.width(), area.width());
    const int height = std::min(saved.frame.height(), area.height());
    // The content loses what the frame lost, so the decorations keep their size: a frame 1200 wide
    // with content 1180, on an area 1000 wide, becomes 1000 with content 980.
    placed.contentSize = QSize(std::max(1, saved.contentSize.width() - (saved.frame.width() - width)),
                               std::max(1, saved.contentSize.height() - (saved.frame.height() - height)));
    // The size was cut to the area first, so the upper bound cannot fall below the lower one, as
    // std::clamp requires. With an area from 0 to 1920 and a width of 800, x = 1500 moves to 1120.
    const int x = std::clamp(saved.frame.x(), area.left(), area.left() + area.width() - width);
    const int y = std::clamp(saved.frame.y(), area.top(), area.top() + area.height() - height);
    placed.frame = QRect(x, y, width, height);
    return placed;
}

} // namespace quorva
