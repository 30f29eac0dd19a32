#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// Wraps its visible children into rows (computeFlowLayout), each at its implicit size:
//
//   FlowLayout { width: parent.width; spacing: 6; Repeater { model: tags; delegate: TagChip {} } }
//
// Its implicitHeight is the height of all rows, so it sits in a ColumnLayout like any item. With no
// width set, everything goes on one row.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowLayout(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem* child);

    qreal m_spacing = 0;
};

} // namespace quorva
