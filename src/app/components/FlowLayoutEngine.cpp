/*
 * Places the items in a single pass that tracks the next free x, the top of the row and its
 * tallest item so far.
 */
#include "FlowLayoutEngine.h"

#include <algorithm>
#include <limits>

namespace quorva {

FlowLayoutResult computeFlowLayout(const QList<QSizeF>& sizes, std::optional<qreal> widthLimit,
                                   qreal spacing) {
    const qreal limit = widthLimit.value_or(std::numeric_limits<qreal>::infinity());
    FlowLayoutResult result;
    result.positions.reserve(sizes.size());
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // With limit 100 and spacing 6, widths 50 and 44 share a row, as 56 + 44 is exactly 100; a
        // third item wraps.
        if (x > 0 && x + size.width() > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    result.size = QSizeF(limit, y + rowHeight);
    return result;
}

} // namespace quorva
