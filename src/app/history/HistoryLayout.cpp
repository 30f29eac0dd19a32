/*
 * Clamps a label's offset to its row, holding no state: the current offset comes in as an
 * argument.
 */
#include "HistoryLayout.h"

#include <algorithm>
#include <cmath>

namespace quorva {

double stickyLabelOffset(double currentOffset, double cellY, double rowHeight, double labelHeight) {
    const double limit = std::max(0.0, rowHeight - labelHeight);
    const double wanted = cellY < HistoryLayout::stickyLine ? HistoryLayout::stickyLine - cellY : 0;
    // With cellY 30, rowHeight 60 and labelHeight 20, the wanted 70 is cut to 40.
    const double next = std::min(limit, wanted);
    if (std::abs(next - currentOffset) > 2)
        return next;
    if (next == 0 && currentOffset != 0)
        return 0;
    return currentOffset;
}

} // namespace quorva
