#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorva {

// One shortcut or widget action, as the command line hands it to the running application: a
// single line of JSON on the intent socket.
struct IntentRequest {
    enum class Kind {
        startTimer,
        stopTimer,
        startTimerFromWidget,
        stopTimerFromWidget,
        stopAllTimersFromWidget
    };

    Kind kind = Kind::startTimer;
    // startTimer.
    std::optional<QString> tagName;
    std::optional<QString> comment;
    // startTimerFromWidget: a tag identifier's text; one that does not parse starts an untagged timer.
    std::optional<QString> tagId;
    // stopTimerFromWidget: a record identifier's text; one that does not parse stops nothing.
    QString timerId;

    bool isWidgetAction() const;

    // Compact JSON and a line feed.
    QByteArray encoded() const;
    // Nothing for anything but one such object with the right kinds of values.
    static std::optional<IntentRequest> decode(const QByteArray& line);

    friend bool operator==(const IntentRequest&, const IntentRequest&) = default;
};

// The running application's answer: the intent's result text (empty for widget actions), or the
// message of the error that stopped it.
struct IntentReply {
    bool succeeded = true;
    QString text;

    QByteArray encoded() const;
    static std::optional<IntentReply> decode(const QByteArray& line);

    friend bool operator==(const IntentReply&, const IntentReply&) = default;
};

} // namespace quorva
