/*
 * Converts the report payload to JSON and back. ReportData::toJson() and fromJson() hand nested
 * lists to toArray() and requiredList(), which call the same pair of methods on the item types.
 * Reading is all or nothing: one bad field in a nested item empties the optional at each level
 * above it, so the whole payload is rejected. The key names are repeated in both directions and
 * must stay equal in each pair.
 */
#include "shared/reports/ReportData.h"

#include "shared/utilities/Iso8601Date.h"
#include "shared/utilities/UuidText.h"

#include <QJsonArray>

namespace quorva {
namespace {

// Reading helpers: a missing key or a value of the wrong kind fails the whole item.
std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    // object.value() gives an undefined value for a missing key, and isString() is false for that,
    // so absence and a wrong type take the same exit.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Absent stays absent; a present value must be a string.
bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    const QJsonValue value = object.value(key);
    // JSON null counts as absent, so it clears `out` and still succeeds; the returned bool tells a
    // failure apart from a value that isn't there.
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// Takes JSON numbers alone: a number written as text, such as "1.5", fails.
std::optional<double> requiredNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// The date is stored as text, so a number under this key fails before the parser is reached.
std::optional<QDateTime> requiredDate(const QJsonObject& object, const QString& key) {
    const auto text = requiredString(object, key);
    if (!text)
        return std::nullopt;
    return Iso8601Date::parse(*text);
}

// Item needs a static fromJson() that returns an optional. The first element that isn't an object
// or doesn't parse drops the items read so far, while an empty array gives an empty list, which
// differs from the empty optional of a failure.
template <typename Item>
std::optional<QList<Item>> requiredList(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QList<Item> items;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        auto item = Item::fromJson(element.toObject());
        if (!item)
            return std::nullopt;
        items.append(*item);
    }
    return items;
}

template <typename Item> QJsonArray toArray(const QList<Item>& items) {
    QJsonArray array;
    for (const Item& item : items)
        array.append(item.toJson());
    return array;
}

// Leaves the key out for an empty optional instead of writing null; optionalString() reads the
// missing key back as empty.
void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value)
        object.insert(key, *value);
}

} // namespace

QJsonObject ReportChartItem::toJson() const {
    return {{"tag", tag}, {"hours", hours}, {"color", color}};
}

std::optional<ReportChartItem> ReportChartItem::fromJson(const QJsonObject& object) {
    auto tag = requiredString(object, "tag");
    auto hours = requiredNumber(object, "hours");
    auto color = requiredString(object, "color");
    if (!tag || !hours || !color)
        return std::nullopt;
    // Aggregate initialisation goes by position, so the order here must follow the field order of
    // the struct.
    return ReportChartItem{*tag, *hours, *color};
}

QJsonObject ReportRecordItem::toJson() const {
    QJsonObject object{{"date", date}, {"tag", tag}, {"tagColor", tagColor}, {"duration", duration}};
    putOptional(object, "comment", comment);
    return object;
}

std::optional<ReportRecordItem> ReportRecordItem::fromJson(const QJsonObject& object) {
    ReportRecordItem item;
    auto date = requiredString(object, "date");
    auto tag = requiredString(object, "tag");
    auto tagColor = requiredString(object, "tagColor");
    auto duration = requiredString(object, "duration");
    // optionalString() writes straight into item.comment; when it fails, the half-filled item is
    // discarded and the caller never sees it.
    if (!date || !tag || !tagColor || !duration || !optionalString(object, "comment", item.comment))
        return std::nullopt;
    item.date = *date;
    item.tag = *tag;
    item.tagColor = *tagColor;
    item.duration = *duration;
    return item;
}

QJsonObject ReportDayTagSegment::toJson() const {
    QJsonObject object{{"hours", hours}};
    putOptional(object, "tagName", tagName);
    putOptional(object, "tagColor", tagColor);
    return object;
}

std::optional<ReportDayTagSegment> ReportDayTagSegment::fromJson(const QJsonObject& object) {
    ReportDayTagSegment segment;
    auto hours = requiredNumber(object, "hours");
    if (!hours || !optionalString(object, "tagName", segment.tagName) ||
        !optionalString(object, "tagColor", segment.tagColor))
        return std::nullopt;
    segment.hours = *hours;
    return segment;
}

QJsonObject ReportDayItem::toJson() const {
    // The date goes out through Iso8601Date::format() and comes back through requiredDate(), so
    // the two must agree on the text form.
    return {{"date", Iso8601Date::format(date)},
            {"totalHours", totalHours},
            {"tagSegments", toArray(tagSegments)}};
}

std::optional<ReportDayItem> ReportDayItem::fromJson(const QJsonObject& object) {
    auto date = requiredDate(object, "date");
    auto totalHours = requiredNumber(object, "totalHours");
    auto segments = requiredList<ReportDayTagSegment>(object, "tagSegments");
    if (!date || !totalHours || !segments)
        return std::nullopt;
    return ReportDayItem{*date, *totalHours, *segments};
}

QJsonObject ReportCommentItem::toJson() const {
    QJsonObject object{{"recordId", UuidText::format(recordId)},
                       {"date", Iso8601Date::format(date)},
                       {"comment", comment},
                       {"imageFilenames", QJsonArray::fromStringList(imageFilenames)}};
    putOptional(object, "tagName", tagName);
    putOptional(object, "tagColor", tagColor);
    return object;
}

std::optional<ReportCommentItem> ReportCommentItem::fromJson(const QJsonObject& object) {
    ReportCommentItem item;
    auto idText = requiredString(object, "recordId");
    // Parsing waits for idText because dereferencing an empty optional is undefined; a missing id
    // and one that doesn't parse both leave recordId empty.
    auto recordId = idText ? UuidText::parse(*idText) : std::nullopt;
    auto date = requiredDate(object, "date");
    auto comment = requiredString(object, "comment");
    // The elements are plain strings, which requiredList() would refuse because it expects
    // objects, so the array is checked and read by hand.
    const QJsonValue images = object.value("imageFilenames");
    if (!recordId || !date || !comment || !images.isArray() ||
        !optionalString(object, "tagName", item.tagName) ||
        !optionalString(object, "tagColor", item.tagColor))
        return std::nullopt;
    for (const QJsonValue& name : images.toArray()) {
        if (!name.isString())
            return std::nullopt;
        item.imageFilenames.append(name.toString());
    }
    item.recordId = *recordId;
    item.date = *date;
    item.comment = *comment;
    return item;
}

QJsonObject ReportData::toJson() const {
    return {{"title", title},
            {"dateRange", dateRange},
            {"chartData", toArray(chartData)},
            {"records", toArray(records)},
            {"totalHours", totalHours},
            {"dayItems", toArray(dayItems)},
            {"commentItems", toArray(commentItems)}};
}

std::optional<ReportData> ReportData::fromJson(const QJsonObject& object) {
    auto title = requiredString(object, "title");
    auto dateRange = requiredString(object, "dateRange");
    auto chartData = requiredList<ReportChartItem>(object, "chartData");
    auto records = requiredList<ReportRecordItem>(object, "records");
    auto totalHours = requiredNumber(object, "totalHours");
    auto dayItems = requiredList<ReportDayItem>(object, "dayItems");
    auto commentItems = requiredList<ReportCommentItem>(object, "commentItems");
    if (!title || !dateRange || !chartData || !records || !totalHours || !dayItems || !commentItems)
        return std::nullopt;
    // title and dateRange are both strings, so swapping them here, or their fields in the struct,
    // would still compile and exchange the two texts.
    return ReportData{*title, *dateRange, *chartData, *records, *totalHours, *dayItems, *commentItems};
}

} // namespace quorva
