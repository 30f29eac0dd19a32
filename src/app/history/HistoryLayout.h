#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// Where a sticky month or day label sits inside its row. The label follows the line `stickyLine`
// points below the window's top once its row's top has passed above it, and never leaves its row.
// Moves of 2 points or less are not applied (they would make the label jitter while scrolling),
// except the final return to 0.
double stickyLabelOffset(double currentOffset, double cellY, double rowHeight, double labelHeight);

// The layout numbers of the history's month rows that QML reads, and the sticky rule above.
class HistoryLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr double stickyLine = 100;
    static constexpr double recordRowHeight = 28;
    static constexpr double commentRowHeight = 20;
    // The heights of a record row and of its comment line, as the records grid draws them, so
    // that a day not built yet already has the height it will have.

    using QObject::QObject;
    Q_INVOKABLE double stickyOffset(double currentOffset, double cellY, double rowHeight,
                                    double labelHeight) const {
        return stickyLabelOffset(currentOffset, cellY, rowHeight, labelHeight);
    }
};

} // namespace quorva
