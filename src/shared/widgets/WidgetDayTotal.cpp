/*
 * Converts one total to and from its JSON object, where untagged time is marked by leaving "tagId"
 * out.
 */
#include "shared/widgets/WidgetDayTotal.h"

#include "shared/models/JsonObjectReader.h"
#include "shared/utilities/Iso8601Date.h"
#include "shared/utilities/UuidText.h"
#include "shared/widgets/WidgetJson.h"

namespace quorva {

QJsonObject WidgetDayTotal::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("day"), Iso8601Date::format(day));
    json.insert(QStringLiteral("duration"), duration);
    if (tagId)
        json.insert(QStringLiteral("tagId"), UuidText::format(*tagId));
    return json;
}

WidgetDayTotal WidgetDayTotal::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    const QJsonObject object = json.toObject();
    // Braced initialisers follow member order and are evaluated left to right, so when several
    // members are bad, the error for "day" is the one thrown.
    return WidgetDayTotal{reader.requiredDate(QStringLiteral("day")),
                          reader.optionalUuid(QStringLiteral("tagId")),
                          widgetjson::requiredDouble(object, QStringLiteral("duration"))};
}

} // namespace quorva
