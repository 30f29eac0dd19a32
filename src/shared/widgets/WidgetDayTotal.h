#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace quorva {

// Completed time of one tag (or of untagged records) on one calendar day.
struct WidgetDayTotal {
    // The first instant of the day in the builder's calendar.
    QDateTime day;
    // Absent for untagged time.
    std::optional<QUuid> tagId;
    // Seconds.
    double duration = 0;

    QJsonObject toJson() const;
    // Throws JsonDecodingError; "day" and "duration" are required.
    static WidgetDayTotal fromJson(const QJsonValue& json);

    friend bool operator==(const WidgetDayTotal&, const WidgetDayTotal&) = default;
};

} // namespace quorva
