#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace quorva {

// Starts a timer, optionally on a tag named by text and with a comment. Listed for the user.
struct StartTimerIntent {
    static inline const QString title = QStringLiteral("Start Timer");
    static inline const QString tagNameTitle = QStringLiteral("Tag");
    static inline const QString commentTitle = QStringLiteral("Comment");

    std::optional<QString> tagName;
    std::optional<QString> comment;

    // "Timer started at 14:05". Errors of the service pass on unchanged.
    QCoro::Task<QString> perform() const;
};

// Stops every running timer. Listed for the user.
struct StopTimerIntent {
    static inline const QString title = QStringLiteral("Stop Timer");

    // "Stopped 2 timer(s)" or "No running timers".
    QCoro::Task<QString> perform() const;
};

} // namespace quorva
