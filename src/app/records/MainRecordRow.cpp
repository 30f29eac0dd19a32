/*
 * Flattens a record into the map that list rows are drawn from, and lists the keys of that map as
 * roles. Tag lookup, time range and thumbnail decisions are left to RecordFormat, so the row holds
 * finished values.
 */
#include "MainRecordRow.h"

#include "RecordFormat.h"
#include "shared/utilities/DurationFormatter.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

// Only the duration depends on the given moment. It is fixed text, so a running record's duration
// stands still until the row is built again.
QVariantMap mainRecordRow(const TimeRecord& record, const QHash<QUuid, Tag>& tagsByID, const QDateTime& now,
                          const QTimeZone& zone) {
    // An untagged record and one whose tag is not loaded look the same: hasTag is false, and name
    // and colour are empty.
    const std::optional<Tag> tag = RecordFormat::displayedTag(record, tagsByID);
    const RecordFormat::ThumbnailSlots thumbnails = RecordFormat::thumbnailSlots(record.images().size());
    // A missing comment and an empty one both reach the row as an empty string.
    const QString comment = record.comment().value_or(QString());
    return {
        {QStringLiteral("recordId"), UuidText::format(record.id())},
        {QStringLiteral("record"), record.toJson().toVariantMap()},
        {QStringLiteral("startMs"), double(record.startTime().toMSecsSinceEpoch())},
        {QStringLiteral("running"), record.isRunning()},
        {QStringLiteral("hasTag"), tag.has_value()},
        {QStringLiteral("tagName"), tag ? tag->name() : QString()},
        {QStringLiteral("tagColor"), tag ? tag->color() : QString()},
        {QStringLiteral("durationText"), DurationFormatter::compactFormat(record.duration(now))},
        {QStringLiteral("timeRangeText"), RecordFormat::timeRangeText(record, zone)},
        {QStringLiteral("comment"), comment},
        {QStringLiteral("hasSecondRow"), RecordFormat::hasSecondRow(record)},
        {QStringLiteral("images"), record.images()},
        {QStringLiteral("thumbnailCount"), thumbnails.shown},
        {QStringLiteral("overflowText"), thumbnails.overflowText},
    };
}

const QStringList& mainRecordRoles() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The names have to match the keys in mainRecordRow: a key added there needs its role here.
    static const QStringList roles = {
        QStringLiteral("recordId"),       QStringLiteral("record"),       QStringLiteral("startMs"),
        QStringLiteral("running"),        QStringLiteral("hasTag"),       QStringLiteral("tagName"),
        QStringLiteral("tagColor"),       QStringLiteral("durationText"), QStringLiteral("timeRangeText"),
        QStringLiteral("comment"),        QStringLiteral("hasSecondRow"), QStringLiteral("images"),
        QStringLiteral("thumbnailCount"), QStringLiteral("overflowText")};
    return roles;
}

} // namespace quorva
