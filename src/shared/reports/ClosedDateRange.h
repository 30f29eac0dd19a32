#pragma once

#include <QDateTime>

namespace quorva {

// A range of instants that includes both ends. Whoever builds one keeps lowerBound <= upperBound.
struct ClosedDateRange {
    QDateTime lowerBound;
    QDateTime upperBound;

    bool contains(const QDateTime& instant) const { return lowerBound <= instant && instant <= upperBound; }
};

} // namespace quorva
