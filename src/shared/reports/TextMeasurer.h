#pragma once

#include <QString>

namespace quorva {

// The width of one line of report text, in points, rounded up to the next whole point. Layout
// compares these whole numbers, so two measurers that agree on them lay out identical pages.
// Implementations must allow calls from several threads at once.
class TextMeasurer {
public:
    enum class Weight { Regular, Bold };

    virtual ~TextMeasurer() = default;
    virtual int width(const QString& text, double fontSize, Weight weight = Weight::Regular) const = 0;
};

} // namespace quorva
