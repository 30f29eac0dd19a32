#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorva {

// The actions of widget buttons. They act only through WidgetIntentPerforming::shared(), the running
// application's performer, and do nothing, successfully, without one. Not listed for the user.

struct StartTimerFromWidgetIntent {
    static inline const QString title = QStringLiteral("Start Timer (Widget)");
    static inline const QString description = QStringLiteral("Start a new timer from a widget");
    static inline const QString tagIdTitle = QStringLiteral("Tag ID");

    StartTimerFromWidgetIntent() = default;
    explicit StartTimerFromWidgetIntent(const std::optional<QUuid>& tagId);

    // A tag identifier in either case; anything else starts an untagged timer.
    std::optional<QString> tagId;

    QCoro::Task<> perform() const;
};

struct StopTimerFromWidgetIntent {
    static inline const QString title = QStringLiteral("Stop Timer (Widget)");
    static inline const QString description = QStringLiteral("Stop a running timer from a widget");
    static inline const QString timerIdTitle = QStringLiteral("Timer ID");

    StopTimerFromWidgetIntent() = default;
    explicit StopTimerFromWidgetIntent(const QUuid& timerId);

    // A record identifier; text that is not one stops nothing.
    QString timerId;

    QCoro::Task<> perform() const;
};

struct StopAllTimersFromWidgetIntent {
    static inline const QString title = QStringLiteral("Stop All Timers (Widget)");
    static inline const QString description = QStringLiteral("Stop all running timers from a widget");

    QCoro::Task<> perform() const;
};

} // namespace quorva
