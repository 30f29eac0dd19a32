#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace quorva {

// Rows of chips: items keep their own size and go left to right, a new row starting when the next
// one would reach past the width limit. The first item of a row never wraps, even when it alone is
// wider than the limit; reaching the limit exactly still fits. Rows align at the leading edge, each
// item at the top of its row.
struct FlowLayoutResult {
    // The width limit (infinite when none was given) by the height of all rows.
    QSizeF size;
    // One top-left point per item, in item order.
    QList<QPointF> positions;
};

FlowLayoutResult computeFlowLayout(const QList<QSizeF>& sizes, std::optional<qreal> widthLimit,
                                   qreal spacing);

} // namespace quorva
