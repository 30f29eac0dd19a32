#pragma once

#include <QString>

namespace quorva::standin {

class WidgetDataConstants {
public:
    // The settings suite that the application and its shortcuts and widget actions share.
    static inline const QString appGroupIdentifier = QStringLiteral("group.dev.quorva.apps");

    WidgetDataConstants() = delete;
};

} // namespace quorva::standin
