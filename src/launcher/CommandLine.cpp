/*
 * Turns the program's arguments into a CommandLine that says what to do: start the application,
 * run a timer or widget request, print a text, or report a usage error. parse() looks at the first
 * argument and hands the rest to the timer, widget or application branch. The subcommands read
 * their options through withOptions(), which settles help and errors before a request is built.
 * Nothing is printed or run here: output() and exitCode() give the caller what to print and
 * return. The help texts are put together from shared entries, so the whole help and a single
 * command's help show the same wording.
 */
#include "launcher/CommandLine.h"

#include <algorithm>
#include <map>
#include <optional>

namespace quorva::launcher {

namespace {

using Arguments = std::vector<std::string>;

bool isHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

// substr cuts at the end of the text, so a text shorter than the prefix compares unequal: "-" does
// not start with "--".
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

CommandLine helpCommand(std::string text) {
    CommandLine command;
    command.kind = CommandLine::Kind::help;
    command.helpText = std::move(text);
    return command;
}

CommandLine usageError(std::string error) {
    CommandLine command;
    command.kind = CommandLine::Kind::usageError;
    command.error = std::move(error);
    return command;
}

CommandLine intent(CommandRequest request) {
    CommandLine command;
    command.kind = CommandLine::Kind::intent;
    command.request = std::move(request);
    return command;
}

// A missing argument and an empty one both come back as an empty text, and the callers treat them
// alike: "quorva timer" and "quorva timer ''" get the same message.
std::string argumentAt(const Arguments& arguments, std::size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

// The size is checked first because an iterator moved past the end would be undefined behaviour.
// With nothing left the result is an empty list.
Arguments after(const Arguments& arguments, std::size_t count) {
    return count < arguments.size() ? Arguments(arguments.begin() + std::ptrdiff_t(count), arguments.end())
                                    : Arguments();
}

// Reads "--name VALUE" and "--name=VALUE" options, each at most once, and nothing else.
struct Options {
    std::map<std::string, std::string> values;
    // The first error found. Reading stops there, so the values may be incomplete when this is
    // set.
    std::string error;
    bool help = false;

    static Options read(const Arguments& arguments, const std::vector<std::string_view>& allowed) {
        Options options;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            if (isHelp(argument)) {
                // Reading goes on after a help request, and an error may still be set behind it.
                // withOptions() lets help win in that case, while an error before the help
                // argument ends the loop first.
                options.help = true;
                continue;
            }
            std::string name = argument;
            std::optional<std::string> value;
            if (const std::size_t equals = argument.find('=');
                startsWith(argument, "--") && equals != std::string::npos && equals > 0) {
                // Cut at the first "=", so "--tag=a=b" gives the name "--tag" and the value "a=b".
                // "--tag=" gives an empty value, which still counts as given.
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
            // The name must match an allowed one in full; abbreviations such as "--com" are
            // refused. A plain word ends up here too, since the allowed names all start with
            // dashes.
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
                options.error =
                    startsWith(argument, "-") ? "unknown option " + name : "unexpected argument " + argument;
                return options;
            }
            if (!value) {
                if (i + 1 >= arguments.size()) {
                    options.error = name + " needs a value";
                    return options;
                }
                // The next argument is taken whatever it looks like, so "--comment --help" makes
                // "--help" the comment. The increment keeps the loop from reading it again as an
                // option.
                value = arguments[++i];
            }
            // Checked because emplace would silently keep the first value and drop the second.
            if (options.values.contains(name)) {
                options.error = name + " given twice";
                return options;
            }
            options.values.emplace(name, *value);
        }
        return options;
    }

    // Empty when the option was not given, which callers can tell apart from an option given with
    // an empty text.
    std::optional<std::string> value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
};

// A subcommand's options read: a request for help or an unreadable option ends it before `build`
// sees them.
template <typename Build>
CommandLine withOptions(const Arguments& arguments, const std::vector<std::string_view>& allowed,
                        const std::string& help, Build build) {
    const Options options = Options::read(arguments, allowed);
    // Help comes before the error: "timer start --help --bogus" shows the help, while "timer start
    // --bogus --help" stops at the unknown option and reports it.
    if (options.help)
        return helpCommand(help);
    if (!options.error.empty())
        return usageError(options.error);
    // `build` may still return a usage error of its own, for a value that is missing or badly
    // formed.
    return build(options);
}

// --- help texts, built from one entry per subcommand ---

constexpr std::string_view timerStartSyntax = "quorva timer start [--tag NAME] [--comment TEXT]";
// The syntax texts serve both as usage lines and as entries in the lists. They are not tied to the
// option names the subcommands accept, so a new option has to be added in both places.
constexpr std::string_view timerStopAllSyntax = "quorva timer stop-all";
constexpr std::string_view widgetStartSyntax = "quorva widget start [--tag-id UUID]";
constexpr std::string_view widgetStopSyntax = "quorva widget stop --timer-id UUID";
constexpr std::string_view widgetStopAllSyntax = "quorva widget stop-all";

constexpr std::string_view shortcutsHeading =
    "Shortcuts (run in Quorva when it is running, else on the same data folder here):\n";
constexpr std::string_view widgetsHeading =
    "Widget actions (act only on a running Quorva; without it they do nothing):\n";
constexpr std::string_view helpOption = "  -h, --help    Show this text.\n";

// The ready-made shortcuts as the desktop lists them: a short title and the phrases that run them.
std::string shortcutEntry(std::string_view syntax, std::string_view title, std::string_view phrases) {
    return "  " + std::string(syntax) + "\n      " + std::string(title) + ": " + std::string(phrases) + "\n";
}

std::string timerStartEntry() {
    return shortcutEntry(
        timerStartSyntax, "Start Timer",
        "\"Start timer in Quorva\", \"Start tracking time in Quorva\", \"Track time in Quorva\"");
}

std::string timerStopAllEntry() {
    return shortcutEntry(timerStopAllSyntax, "Stop Timer",
                         "\"Stop timer in Quorva\", \"Stop tracking in Quorva\"");
}

std::string widgetStartEntry() {
    return shortcutEntry(widgetStartSyntax, "Start Timer (Widget)", "Start a new timer from a widget");
}

std::string widgetStopEntry() {
    return shortcutEntry(widgetStopSyntax, "Stop Timer (Widget)", "Stop a running timer from a widget");
}

std::string widgetStopAllEntry() {
    return shortcutEntry(widgetStopAllSyntax, "Stop All Timers (Widget)",
                         "Stop all running timers from a widget");
}

// The layout shared by the help of a group and of one command. `entries` must end with a line
// feed; the one added here then makes the blank line before the help option.
std::string commandHelp(std::string_view usage, std::string_view heading, const std::string& entries) {
    return "Usage: " + std::string(usage) + "\n\n" + std::string(heading) + entries + "\n" +
           std::string(helpOption);
}

std::string timerHelp() {
    return commandHelp("quorva timer start|stop-all [OPTIONS]", shortcutsHeading,
                       timerStartEntry() + timerStopAllEntry());
}

std::string widgetHelp() {
    return commandHelp("quorva widget start|stop|stop-all [OPTIONS]", widgetsHeading,
                       widgetStartEntry() + widgetStopEntry() + widgetStopAllEntry());
}

// --- subcommands ---

CommandRequest requestOf(CommandRequest::Kind kind) {
    CommandRequest request;
    request.kind = kind;
    return request;
}

// `arguments` starts after the word "timer", so index 0 is the action and the rest are its
// options.
CommandLine timerCommand(const Arguments& arguments) {
    const std::string action = argumentAt(arguments, 0);
    const Arguments rest = after(arguments, 1);
    if (action == "start") {
        const std::string help = commandHelp(timerStartSyntax, shortcutsHeading, timerStartEntry());
        return withOptions(rest, {"--tag", "--comment"}, help, [](const Options& options) {
            CommandRequest request = requestOf(CommandRequest::Kind::startTimer);
            // Both stay empty when not given, so the request carries the difference between no tag
            // and an empty tag name.
            request.tagName = options.value("--tag");
            request.comment = options.value("--comment");
            return intent(request);
        });
    }
    if (action == "stop-all") {
        const std::string help = commandHelp(timerStopAllSyntax, shortcutsHeading, timerStopAllEntry());
        // With no allowed names, only a help argument is accepted after stop-all.
        return withOptions(rest, {}, help,
                           [](const Options&) { return intent(requestOf(CommandRequest::Kind::stopTimer)); });
    }
    // Anything after the help argument is ignored here: "timer --help start" shows the help of
    // both timer commands.
    if (isHelp(action))
        return helpCommand(timerHelp());
    return usageError(action.empty() ? "timer needs start or stop-all" : "unknown timer command " + action);
}

CommandLine widgetCommand(const Arguments& arguments) {
    const std::string action = argumentAt(arguments, 0);
    const Arguments rest = after(arguments, 1);
    // Names the option and repeats the text, as in "--tag-id is not a UUID: abc".
    const auto notUuid = [](const std::string& name, const std::string& text) {
        return usageError(name + " is not a UUID: " + text);
    };
    if (action == "start") {
        const std::string name = "--tag-id";
        const std::string help = commandHelp(widgetStartSyntax, widgetsHeading, widgetStartEntry());
        // The lambda refers to local variables. That holds because withOptions() calls it before
        // returning and does not keep it.
        return withOptions(rest, {name}, help, [&](const Options& options) {
            CommandRequest request = requestOf(CommandRequest::Kind::startTimerFromWidget);
            request.tagId = options.value(name);
            // The tag is optional, so only a given one is checked; an empty one from "--tag-id="
            // is refused because it is not 36 characters long.
            if (request.tagId && !isUuidText(*request.tagId))
                return notUuid(name, *request.tagId);
            return intent(request);
        });
    }
    if (action == "stop") {
        const std::string name = "--timer-id";
        const std::string help = commandHelp(widgetStopSyntax, widgetsHeading, widgetStopEntry());
        return withOptions(rest, {name}, help, [&](const Options& options) {
            const std::optional<std::string> id = options.value(name);
            // Unlike the tag of a widget start, the timer id is required, and its absence gets a
            // message of its own.
            if (!id)
                return usageError("widget stop needs " + name);
            if (!isUuidText(*id))
                return notUuid(name, *id);
            CommandRequest request = requestOf(CommandRequest::Kind::stopTimerFromWidget);
            request.timerId = *id;
            return intent(request);
        });
    }
    if (action == "stop-all") {
        const std::string help = commandHelp(widgetStopAllSyntax, widgetsHeading, widgetStopAllEntry());
        return withOptions(rest, {}, help, [](const Options&) {
            return intent(requestOf(CommandRequest::Kind::stopAllTimersFromWidget));
        });
    }
    if (isHelp(action))
        return helpCommand(widgetHelp());
    return usageError(action.empty() ? "widget needs start, stop or stop-all"
                                     : "unknown widget command " + action);
}

// --- the application's own options ---

// Qt reads these itself (with one dash or two); the value of the first set follows as the next
// argument or after "=".
constexpr std::string_view qtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                                   "platformtheme",   "plugin",
                                                   "qwindowgeometry", "qwindowicon",
                                                   "qwindowtitle",    "session",
                                                   "display",         "name",
                                                   "geometry",        "title",
                                                   "visual",          "style",
                                                   "stylesheet",      "qmljsdebugger"};
// Options that take no value; "-reverse=1" is therefore not recognised as one of these.
constexpr std::string_view qtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// The storage switch of the interface tests.
constexpr std::string_view testStorageOption = "--test-storage";

template <std::size_t N> bool contains(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// How many arguments a Qt option at `index` takes up (1 or 2), or 0 when it is not one.
std::size_t qtOptionLength(const Arguments& arguments, std::size_t index) {
    // `index` must be within the list. The result counts the option itself, so "-platform
    // offscreen" gives 2, "-platform=offscreen" gives 1 and "-sync" gives 1.
    const std::string& argument = arguments[index];
    if (!startsWith(argument, "-") || argument.size() < 2)
        return 0;
    // One or two dashes are dropped, so that "-style" and "--style" look up the same name.
    std::string name = argument.substr(startsWith(argument, "--") ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool hasValue = equals != std::string::npos;
    if (hasValue)
        name.resize(equals);
    if (contains(qtFlags, name) && !hasValue)
        return 1;
    if (!contains(qtOptionsWithValue, name))
        return 0;
    if (hasValue)
        return 1;
    // An option at the end of the line with its value missing counts as no Qt option, and
    // applicationCommand() then reports it as unknown.
    return index + 1 < arguments.size() ? 2 : 0;
}

// Checks every argument before deciding anything, so a wrong one is reported even after --help.
// When all are accepted, help wins over version, and with neither the result starts the
// application.
CommandLine applicationCommand(const Arguments& arguments) {
    bool help = false;
    bool version = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (isHelp(argument)) {
            help = true;
        } else if (argument == "--version" || argument == "-v") {
            version = true;
        } else if (const std::size_t length = qtOptionLength(arguments, i); length > 0) {
            // The loop adds one itself, so a two-argument option moves on by just one here.
            // Without this, "offscreen" in "-platform offscreen" would be reported as an unknown
            // command.
            i += length - 1;
        } else if (argument == testStorageOption ||
                   startsWith(argument, std::string(testStorageOption) + '=')) {
            // Accepted alone or with "=" and a value. A value in a separate argument is not taken
            // along and would be reported as an unknown command.
            continue;
        } else if (startsWith(argument, "-") && argument.size() > 1) {
            // Only the option's name is reported: "--foo=bar" gives "unknown option --foo".
            const std::size_t equals = argument.find('=');
            return usageError("unknown option " + (equals != std::string::npos && equals > 0
                                                       ? argument.substr(0, equals)
                                                       : argument));
        } else {
            return usageError("unknown command " + argument);
        }
    }
    if (help)
        return helpCommand(CommandLine::help());
    if (version) {
        CommandLine command;
        command.kind = CommandLine::Kind::version;
        return command;
    }
    // The default kind launches the application. The accepted Qt options are not stored in the
    // result.
    return CommandLine{};
}

} // namespace

bool isUuidText(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The hyphens divide the text into groups of 8, 4, 4, 4 and 12 digits. Only this form is
        // checked, not the version or variant digits.
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphenPosition ? c != '-' : !hexDigit)
            return false;
    }
    return true;
}

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return CommandLine{};
    // A subcommand is recognised only in first place: in "quorva -platform offscreen timer" the
    // word "timer" reaches applicationCommand() and is refused.
    const std::string& first = arguments.front();
    if (first == "timer")
        return timerCommand(after(arguments, 1));
    if (first == "widget")
        return widgetCommand(after(arguments, 1));
    // "quorva --help timer" asks for the same as "quorva help timer".
    if (first == "help" ||
        (isHelp(first) && arguments.size() == 2 && (arguments[1] == "timer" || arguments[1] == "widget"))) {
        const std::string topic = argumentAt(arguments, 1);
        // Only the "help" form can get here with more than two arguments, since the "--help" form
        // is accepted with exactly two.
        if (arguments.size() > 2)
            return usageError("unexpected argument " + arguments[2]);
        if (topic.empty())
            return helpCommand(help());
        if (topic == "timer")
            return helpCommand(timerHelp());
        if (topic == "widget")
            return helpCommand(widgetHelp());
        return usageError("unknown command " + topic);
    }
    // "--help" alone, or followed by something other than a command's name, is handled there as
    // well.
    return applicationCommand(arguments);
}

std::string CommandLine::help() {
    return "Usage: quorva [COMMAND]\n"
           "\n"
           "Without a command, starts Quorva.\n"
           "\n" +
           std::string(shortcutsHeading) + timerStartEntry() + timerStopAllEntry() + "\n" +
           std::string(widgetsHeading) + widgetStartEntry() + widgetStopEntry() + widgetStopAllEntry() +
           "\n"
           "  quorva COMMAND --help    Show the help of one command.\n"
           "  -h, --help               Show this text.\n"
           "  -v, --version            Show the version.\n"
           "\n"
           "Exit status: 0 on success, 1 when the action failed (the reason is on standard error),\n"
           "2 for arguments that are not understood.\n";
}

std::string CommandLine::versionText() {
    // The adjacent literals are joined while compiling, so QUORVA_VERSION must be defined as a
    // string literal.
    return "quorva " QUORVA_VERSION "\n";
}

std::string CommandLine::usageText(std::string_view error) {
    return "quorva: " + std::string(error) + "\nTry 'quorva --help'.\n";
}

std::string CommandLine::output() const {
    switch (kind) {
    case Kind::help:
        return helpText;
    case Kind::version:
        return versionText();
    case Kind::usageError:
        return usageText(error);
    case Kind::launchApplication:
    case Kind::intent:
        break;
    }
    // An empty text tells the caller that there is something to run instead of something to print.
    return {};
}

int CommandLine::exitCode() const {
    // Help and version end with 0. The status 1 named in the help text is for a failed action,
    // which parsing cannot know about, so it never comes from here.
    return kind == Kind::usageError ? 2 : 0;
}

} // namespace quorva::launcher
