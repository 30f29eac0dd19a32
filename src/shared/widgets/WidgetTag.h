#pragma once

#include "shared/models/Tag.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace quorva {

// A tag as the widgets name and colour it.
struct WidgetTag {
    QUuid id;
    QString name;
    // As the tag stores it.
    QString color;

    static WidgetTag from(const Tag& tag) { return WidgetTag{tag.id(), tag.name(), tag.color()}; }

    QJsonObject toJson() const;
    // Throws JsonDecodingError; all three keys are required.
    static WidgetTag fromJson(const QJsonValue& json);

    friend bool operator==(const WidgetTag&, const WidgetTag&) = default;
};

} // namespace quorva
