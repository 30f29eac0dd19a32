#pragma once

#include "../utilities/TestSupport.h"

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/widgets/WidgetCalendar.h"
#include "support/Records.h"

#include <QUuid>

#include <optional>

namespace quorva::test {

inline QUuid uuid(const char* text) {
    return QUuid::fromString(QLatin1StringView(text));
}

inline TimeRecord record(const QUuid& id, const QDateTime& start, const std::optional<QDateTime>& end,
                         const std::optional<QUuid>& tagId = std::nullopt,
                         const std::optional<QString>& comment = std::nullopt) {
    return RecordBuilder(start, end).withId(id).tagged(tagId).commented(comment);
}

inline Tag tag(const QUuid& id, const QString& name, const QString& color = QStringLiteral("#A95471")) {
    return Tag(id, name, color, utc(2025, 1, 1), false);
}

inline WidgetCalendar berlinMonday() {
    return WidgetCalendar(zone("Europe/Berlin"), Qt::Monday);
}

} // namespace quorva::test
