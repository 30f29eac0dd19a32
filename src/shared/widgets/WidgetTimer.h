#pragma once

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorva {

// One running timer as the widgets and the live activity show it: the record's start with its
// tag's name and colour looked up once, so a reader needs no tag list.
struct WidgetTimer {
    QUuid id;
    QDateTime startTime;
    std::optional<QUuid> tagId;
    std::optional<QString> tagName;
    // "#" and six hexadecimal digits, as the tag stores it.
    std::optional<QString> tagColor;
    std::optional<QString> comment;

    // Seconds from the start to `moment`; 0 for a start in the future.
    double duration(const QDateTime& moment) const;

    // One timer per record, in the records' order. A tag id with no tag in `tags` is kept, without
    // name and colour; of tags sharing an id the first one counts. End times are not looked at.
    static QList<WidgetTimer> make(const QList<TimeRecord>& runningTimers, const QList<Tag>& tags);

    // Absent optionals are left out, never written as null.
    QJsonObject toJson() const;
    // Throws JsonDecodingError; "id" and "startTime" are required.
    static WidgetTimer fromJson(const QJsonValue& json);

    friend bool operator==(const WidgetTimer&, const WidgetTimer&) = default;
};

size_t qHash(const WidgetTimer& timer, size_t seed = 0);

} // namespace quorva
