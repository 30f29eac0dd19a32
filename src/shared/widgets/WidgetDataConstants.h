#pragma once

#include <QString>

namespace quorva {

// What the program and a reader of the widget snapshot agree on.
class WidgetDataConstants {
public:
    // Name of the snapshot file in the shared location.
    static inline const QString filename = QStringLiteral("widget-data.json");
    // The settings suite that the application and its shortcuts and widget actions share (recent tags).
    static inline const QString appGroupIdentifier = QStringLiteral("group.dev.quorva.apps");
    // Recent tags a snapshot carries.
    static constexpr int maxRecentTags = 4;
    // Widget kinds, reloaded in this order after a new snapshot was written.
    static inline const QString homeWidgetKind = QStringLiteral("QuorvaHomeWidget");
    static inline const QString lockScreenWidgetKind = QStringLiteral("QuorvaLockScreenWidget");
    static inline const QString summaryWidgetKind = QStringLiteral("QuorvaSummaryWidget");
    // Offered to readers as the age after which a snapshot counts as stale; seconds.
    static constexpr double staleSnapshotAge = 86400.0;

    WidgetDataConstants() = delete;
};

} // namespace quorva
