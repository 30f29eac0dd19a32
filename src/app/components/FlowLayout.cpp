/*
 * Collects the sizes of the visible children, lets computeFlowLayout place them, and applies the
 * result. Whatever can alter the rows calls polish, which merely schedules the work: several
 * changes before a frame end in one updatePolish. Hidden children are left out entirely and leave
 * no gap.
 */
#include "FlowLayout.h"

#include "FlowLayoutEngine.h"

#include <cmath>

namespace quorva {

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(qreal spacing) {
    if (qFuzzyCompare(m_spacing, spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemChildAddedChange)
        watch(value.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        polish();
    QQuickItem::itemChange(change, value);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is ignored because rows depend on width alone; this also keeps a height that follows
    // the implicit height set in updatePolish from triggering another layout.
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width()))
        polish();
}

// Watches implicit sizes, not actual ones, because updatePolish itself sets the actual size.
void FlowLayout::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void FlowLayout::updatePolish() {
    QList<QQuickItem*> placed;
    QList<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible())
            continue;
        placed.append(child);
        sizes.append(QSizeF(child->implicitWidth(), child->implicitHeight()));
    }
    // A width of zero counts as not set, which puts everything on one row.
    const std::optional<qreal> limit = width() > 0 ? std::optional<qreal>(width()) : std::nullopt;
    const FlowLayoutResult layout = computeFlowLayout(sizes, limit, m_spacing);
    qreal rowsWidth = 0;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        placed[i]->setPosition(layout.positions[i]);
        placed[i]->setSize(sizes[i]);
        // Measured from the items, since the layout's own width is the limit and may be infinite.
        // Children 40 and 30 wide with spacing 6 give 76.
        rowsWidth = std::max(rowsWidth, layout.positions[i].x() + sizes[i].width());
    }
    setImplicitSize(rowsWidth, layout.size.height());
}

} // namespace quorva
