/*
 * Resolves running time records and a tag list into self-contained widget timers, and carries
 * those timers through JSON and into hashed containers. make copies the tag's name and colour into
 * the timer, toJson and fromJson use the same six keys, and qHash covers the same six fields that
 * the defaulted equality compares.
 */
#include "shared/widgets/WidgetTimer.h"

#include "shared/models/JsonObjectReader.h"
#include "shared/utilities/Iso8601Date.h"
#include "shared/utilities/UuidText.h"

#include <QHash>
#include <QHashFunctions>

namespace quorva {

namespace {

// The flag hashed first keeps an absent text apart from an empty one, as equality does.
size_t hashOptional(const std::optional<QString>& value, size_t seed) {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

double WidgetTimer::duration(const QDateTime& moment) const {
    // A start at 10:00:00.000 and a moment at 10:00:01.500 give 1500 ms, so 1.5.
    const double seconds = static_cast<double>(startTime.msecsTo(moment)) / 1000.0;
    return seconds > 0 ? seconds : 0.0;
}

QList<WidgetTimer> WidgetTimer::make(const QList<TimeRecord>& runningTimers, const QList<Tag>& tags) {
    // The map holds pointers into `tags`, so it must not outlive that list or see it change.
    QHash<QUuid, const Tag*> byId;
    byId.reserve(tags.size());
    for (const Tag& tag : tags) {
        // insert would replace an earlier entry; this check is what lets the first tag with an id
        // win.
        if (!byId.contains(tag.id()))
            byId.insert(tag.id(), &tag);
    }

    QList<WidgetTimer> timers;
    timers.reserve(runningTimers.size());
    for (const TimeRecord& record : runningTimers) {
        WidgetTimer timer{record.id(), record.startTime(), record.tagId(), {}, {}, record.comment()};
        if (record.tagId()) {
            if (const Tag* tag = byId.value(*record.tagId(), nullptr)) {
                timer.tagName = tag->name();
                timer.tagColor = tag->color();
            }
        }
        timers.append(std::move(timer));
    }
    return timers;
}

QJsonObject WidgetTimer::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("id"), UuidText::format(id));
    json.insert(QStringLiteral("startTime"), Iso8601Date::format(startTime));
    if (tagId)
        json.insert(QStringLiteral("tagId"), UuidText::format(*tagId));
    if (tagName)
        json.insert(QStringLiteral("tagName"), *tagName);
    if (tagColor)
        json.insert(QStringLiteral("tagColor"), *tagColor);
    if (comment)
        json.insert(QStringLiteral("comment"), *comment);
    return json;
}

WidgetTimer WidgetTimer::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return WidgetTimer{
        reader.requiredUuid(QStringLiteral("id")),         reader.requiredDate(QStringLiteral("startTime")),
        reader.optionalUuid(QStringLiteral("tagId")),      reader.optionalString(QStringLiteral("tagName")),
        reader.optionalString(QStringLiteral("tagColor")), reader.optionalString(QStringLiteral("comment"))};
}

size_t qHash(const WidgetTimer& timer, size_t seed) {
    // The start is hashed as an instant because QDateTime equality compares instants: equal starts
    // in different time zones need equal hashes.
    seed = qHashMulti(seed, timer.id, timer.startTime.toMSecsSinceEpoch());
    seed = timer.tagId ? qHashMulti(seed, true, *timer.tagId) : qHashMulti(seed, false);
    seed = hashOptional(timer.tagName, seed);
    seed = hashOptional(timer.tagColor, seed);
    return hashOptional(timer.comment, seed);
}

} // namespace quorva
