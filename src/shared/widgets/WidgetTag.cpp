/*
 * Converts a tag's id, name and color to and from JSON.
 */
#include "shared/widgets/WidgetTag.h"

#include "shared/models/JsonObjectReader.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

QJsonObject WidgetTag::toJson() const {
    return QJsonObject{{QStringLiteral("id"), UuidText::format(id)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("color"), color}};
}

WidgetTag WidgetTag::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    // Values are matched to members by position; swapping name and color would still compile,
    // since both are strings.
    return WidgetTag{reader.requiredUuid(QStringLiteral("id")), reader.requiredString(QStringLiteral("name")),
                     reader.requiredString(QStringLiteral("color"))};
}

} // namespace quorva
