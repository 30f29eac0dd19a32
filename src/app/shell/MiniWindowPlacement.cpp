/*
 * Works out the mini window's top left corner and converts it to and from its setting.
 * placeMiniWindow picks a wanted point, from the pending rectangle first and the saved origin
 * second, and then clamps it to the screen area if one is given.
 */
#include "MiniWindowPlacement.h"

#include <QVariantList>

#include <algorithm>

namespace quorva {

std::optional<QPointF> originFromSetting(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    const QVariantList list = value.toList();
    if (list.size() != 2)
        return std::nullopt;
    QList<double> numbers;
    for (const QVariant& item : list) {
        bool ok = false;
        const double number = item.toDouble(&ok);
        // Settings files keep numbers as text; anything else that happens to convert is not one.
        if (!ok || (item.typeId() == QMetaType::Bool))
            return std::nullopt;
        numbers.append(number);
    }
    return QPointF(numbers[0], numbers[1]);
}

QVariant originToSetting(QPointF origin) {
    return QVariantList{origin.x(), origin.y()};
}

std::optional<QPointF> placeMiniWindow(const MiniWindowPlacementInput& input) {
    const double w = input.windowSize.width();
    const double h = input.windowSize.height();
    QPointF wanted;
    if (input.pendingPlacement) {
        const QRectF& r = *input.pendingPlacement;
        // For a rectangle at x 100, 20 wide, with its bottom at 24, a window 200 wide goes to (10,
        // 28).
        wanted = QPointF(r.center().x() - w * 0.5, r.bottom() + 4);
    } else if (input.testMode) {
        return std::nullopt;
    } else if (const std::optional<QPointF> origin = originFromSetting(input.savedOrigin)) {
        wanted = *origin;
    } else {
        return std::nullopt;
    }
    if (!input.screenArea)
        return wanted;
    const QRectF& v = *input.screenArea;
    const double right = v.x() + v.width();
    const double bottom = v.y() + v.height();
    // In an area from 0 to 1920, a window 300 wide wanted at 1800 moves to 1620. One 2000 wide
    // would get the limit -80, which the inner max raises to 0.
    const double x = std::min(std::max(wanted.x(), v.x()), std::max(v.x(), right - w));
    const double y = std::min(std::max(wanted.y(), v.y()), std::max(v.y(), bottom - h));
    return QPointF(x, y);
}

} // namespace quorva
