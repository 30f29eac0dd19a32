/*
 * Checks how items are broken into rows, first on the plain computeFlowLayout function and then on
 * the QML FlowLayout item. The function takes item sizes, an optional width limit and a spacing,
 * and returns the positions and the total size.
 */
#include <QQmlProperty>

#include <gtest/gtest.h>

#include <limits>

#include "QuickTestSupport.h"
#include "app/components/FlowLayoutEngine.h"

namespace quorva {
namespace {

// 45 + 10 + 45 fills 100, so the third item wraps. It lies below the tallest item of the first
// row, at 30 + 10 = 40, and the height is 40 + 10 = 50.
TEST(FlowLayoutEngine, WrapsWhenTheNextItemWouldPassTheLimit) {
    const FlowLayoutResult layout = computeFlowLayout({{45, 20}, {45, 30}, {45, 10}}, 100.0, 10);
    EXPECT_EQ(layout.positions, (QList<QPointF>{{0, 0}, {55, 0}, {0, 40}}));
    EXPECT_EQ(layout.size, QSizeF(100, 50));
}

TEST(FlowLayoutEngine, ReachingTheLimitExactlyStillFits) {
    const FlowLayoutResult layout = computeFlowLayout({{45, 20}, {45, 20}}, 100.0, 10);
    EXPECT_EQ(layout.positions, (QList<QPointF>{{0, 0}, {55, 0}}));
    // 45 + 10 + 45.5 is 100.5, so half a unit too much wraps to 20 + 10 = 30.
    const FlowLayoutResult over = computeFlowLayout({{45, 20}, {45.5, 20}}, 100.0, 10);
    EXPECT_EQ(over.positions.last(), QPointF(0, 30));
}

// No empty row is left above the wide item, and the reported width stays at the limit of 100, not
// 150.
TEST(FlowLayoutEngine, AnOversizeItemKeepsItsOwnRow) {
    const FlowLayoutResult layout = computeFlowLayout({{150, 20}, {20, 20}}, 100.0, 10);
    EXPECT_EQ(layout.positions, (QList<QPointF>{{0, 0}, {0, 30}}));
    EXPECT_EQ(layout.size, QSizeF(100, 50));
}

TEST(FlowLayoutEngine, WithoutALimitEverythingIsOneRow) {
    const FlowLayoutResult layout = computeFlowLayout({{500, 20}, {500, 25}}, std::nullopt, 4);
    EXPECT_EQ(layout.positions, (QList<QPointF>{{0, 0}, {504, 0}}));
    // Without a limit the reported width is infinite, not the 1004 that the items take up.
    EXPECT_TRUE(std::isinf(layout.size.width()));
    EXPECT_EQ(layout.size.height(), 25);
}

TEST(FlowLayoutEngine, NoItemsHaveNoHeight) {
    const FlowLayoutResult layout = computeFlowLayout({}, 80.0, 4);
    EXPECT_TRUE(layout.positions.isEmpty());
    EXPECT_EQ(layout.size, QSizeF(80, 0));
}

// The hidden child takes no place; its height of 99 would show in the total.
TEST(FlowLayoutItem, PlacesChildrenInRowsAndReportsItsHeight) {
    test::QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral(R"(
import QtQuick
import Quorva
Window {
    width: 100; height: 200
    FlowLayout {
        objectName: "flow"; width: 100; spacing: 10
        Rectangle { objectName: "a"; implicitWidth: 45; implicitHeight: 20 }
        Rectangle { objectName: "b"; implicitWidth: 45; implicitHeight: 30 }
        Rectangle { objectName: "c"; implicitWidth: 45; implicitHeight: 10 }
        Rectangle { objectName: "hidden"; visible: false; implicitWidth: 45; implicitHeight: 99 }
    }
})")));
    QQuickItem* flow = harness.require(QStringLiteral("flow"));
    ASSERT_TRUE(flow);
    ASSERT_TRUE(harness.waitFor([&] { return flow->implicitHeight() == 50; }));
    EXPECT_EQ(harness.item(QStringLiteral("b"))->position(), QPointF(55, 0));
    EXPECT_EQ(harness.item(QStringLiteral("c"))->position(), QPointF(0, 40));

    // Now 45 + 10 + 60 = 115 passes the limit, so changing a child's implicit size must trigger a
    // new layout that moves "b" to 20 + 10 = 30.
    QQmlProperty::write(harness.item(QStringLiteral("b")), QStringLiteral("implicitWidth"), 60);
    EXPECT_TRUE(
        harness.waitFor([&] { return harness.item(QStringLiteral("b"))->position() == QPointF(0, 30); }));
}

} // namespace
} // namespace quorva
