#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorva::launcher {

// One request as it travels on the intent socket: a shortcut or widget action, or a second launch
// asking the running application to show its main window. A single line of JSON that the launcher,
// the subcommand program and a second launch write and the running application reads, all through
// this one definition. Texts are UTF-8.
struct CommandRequest {
    enum class Kind {
        startTimer,
        stopTimer,
        startTimerFromWidget,
        stopTimerFromWidget,
        stopAllTimersFromWidget,
        showMainWindow
    };

    // Every kind, each with the name it has in the line's "intent" member.
    static constexpr std::array<std::pair<Kind, std::string_view>, 6> kinds{{
        {Kind::startTimer, "startTimer"},
        {Kind::stopTimer, "stopTimer"},
        {Kind::startTimerFromWidget, "startTimerFromWidget"},
        {Kind::stopTimerFromWidget, "stopTimerFromWidget"},
        {Kind::stopAllTimersFromWidget, "stopAllTimersFromWidget"},
        {Kind::showMainWindow, "showMainWindow"},
    }};

    Kind kind = Kind::startTimer;
    // startTimer.
    std::optional<std::string> tagName;
    std::optional<std::string> comment;
    // startTimerFromWidget: a tag identifier's text; one that does not parse starts an untagged timer.
    std::optional<std::string> tagId;
    // stopTimerFromWidget: a record identifier's text; one that does not parse stops nothing.
    std::string timerId;

    bool isWidgetAction() const {
        return kind == Kind::startTimerFromWidget || kind == Kind::stopTimerFromWidget ||
               kind == Kind::stopAllTimersFromWidget;
    }

    // Compact JSON and a line feed. Bytes that are not UTF-8 are sent as U+FFFD, as the
    // application would have read them from its own arguments.
    std::string encoded() const;
    // Nothing for anything but one such object, its "intent" one of the kinds and its other
    // members texts (or null, or absent); members it does not know are passed over.
    static std::optional<CommandRequest> decode(std::string_view line);

    friend bool operator==(const CommandRequest&, const CommandRequest&) = default;
};

// The running application's answer: the intent's result text (empty for widget actions), or the
// message of the error that stopped it.
struct CommandReply {
    bool succeeded = true;
    std::string text;
    // Not succeeded, yet made: the data folder had no room, and the change is kept until it has.
    // The command tells it as a failure and still ends well, so that a script does not try again.
    bool kept = false;

    // Compact JSON and a line feed, as for a request.
    std::string encoded() const;
    // Nothing for anything but one JSON object holding exactly one of "result", "kept" and "error"
    // as text.
    static std::optional<CommandReply> decode(std::string_view line);

    friend bool operator==(const CommandReply&, const CommandReply&) = default;
};

// What a subcommand prints when the application cannot or did not answer.
inline constexpr std::string_view noHostNotice =
    "Quorva is not running: widget actions only act on the running app, so nothing was done.";
inline constexpr std::string_view lostReplyMessage =
    "Quorva took the request but gave no answer; it may or may not have been carried out.";
// The running application's answer to a connection beyond the number it keeps open at once; it reads
// no request from it.
inline constexpr std::string_view busyRefusalMessage = "Quorva is busy with too many connections at once and "
                                                       "refused this one, so nothing was done. Try again in "
                                                       "a moment.";
// What a subcommand prints when the application closed the connection before taking the whole
// request, without a word.
inline constexpr std::string_view refusedConnectionMessage =
    "Quorva refused the connection before taking the request, so nothing was done. Try again in a moment.";

} // namespace quorva::launcher
