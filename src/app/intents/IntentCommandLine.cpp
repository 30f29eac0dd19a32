#include "app/intents/IntentCommandLine.h"

#include "app/intents/AppIntents.h"
#include "app/intents/WidgetIntents.h"
#include "shared/utilities/UuidText.h"

#include <QMap>

namespace quorva {

namespace {

bool isHelp(const QString& argument) {
    return argument == u"--help" || argument == u"-h";
}

IntentCommandLine helpCommand(QString text) {
    IntentCommandLine command;
    command.kind = IntentCommandLine::Kind::help;
    command.helpText = std::move(text);
    return command;
}

IntentCommandLine usageError(const QString& error) {
    IntentCommandLine command;
    command.kind = IntentCommandLine::Kind::usageError;
    command.error = error;
    return command;
}

IntentCommandLine intent(IntentRequest request) {
    IntentCommandLine command;
    command.kind = IntentCommandLine::Kind::intent;
    command.request = std::move(request);
    return command;
}

// Reads "--name VALUE" and "--name=VALUE" options, each at most once, and nothing else.
struct Options {
    QMap<QString, QString> values;
    QString error;
    bool help = false;

    static Options read(const QStringList& arguments, const QStringList& allowed) {
        Options options;
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const QString& argument = arguments[i];
            if (isHelp(argument)) {
                options.help = true;
                continue;
            }
            QString name = argument;
            std::optional<QString> value;
            if (const qsizetype equals = argument.indexOf(u'='); argument.startsWith(u"--") && equals > 0) {
                name = argument.left(equals);
                value = argument.mid(equals + 1);
            }
            if (!allowed.contains(name)) {
                options.error = argument.startsWith(u'-')
                                    ? QStringLiteral("unknown option %1").arg(name)
                                    : QStringLiteral("unexpected argument %1").arg(argument);
                return options;
            }
            if (!value) {
                if (i + 1 >= arguments.size()) {
                    options.error = QStringLiteral("%1 needs a value").arg(name);
                    return options;
                }
                value = arguments[++i];
            }
            if (options.values.contains(name)) {
                options.error = QStringLiteral("%1 given twice").arg(name);
                return options;
            }
            options.values.insert(name, *value);
        }
        return options;
    }

    std::optional<QString> value(const QString& name) const {
        const auto it = values.constFind(name);
        return it == values.cend() ? std::nullopt : std::optional(*it);
    }
};

// A subcommand's options read: a request for help or an unreadable option ends it before `build`
// sees them.
template <typename Build>
IntentCommandLine withOptions(const QStringList& arguments, const QStringList& allowed, const QString& help,
                              Build build) {
    const Options options = Options::read(arguments, allowed);
    if (options.help)
        return helpCommand(help);
    if (!options.error.isEmpty())
        return usageError(options.error);
    return build(options);
}

// --- help texts, built from one entry per subcommand ---

const QString timerStartSyntax = QStringLiteral("quorva timer start [--tag NAME] [--comment TEXT]");
const QString timerStopAllSyntax = QStringLiteral("quorva timer stop-all");
const QString widgetStartSyntax = QStringLiteral("quorva widget start [--tag-id UUID]");
const QString widgetStopSyntax = QStringLiteral("quorva widget stop --timer-id UUID");
const QString widgetStopAllSyntax = QStringLiteral("quorva widget stop-all");

const QString shortcutsHeading =
    QStringLiteral("Shortcuts (run in Quorva when it is running, else on the same data folder here):\n");
const QString widgetsHeading =
    QStringLiteral("Widget actions (act only on a running Quorva; without it they do nothing):\n");
const QString helpOption = QStringLiteral("  -h, --help    Show this text.\n");

// Index 0: start, 1: stop-all.
QString shortcutEntry(qsizetype index) {
    const QList<AppShortcut> shortcuts = QuorvaShortcuts::appShortcuts();
    const QString syntax = index == 0 ? timerStartSyntax : timerStopAllSyntax;
    if (index >= shortcuts.size())
        return QStringLiteral("  %1\n").arg(syntax);
    const AppShortcut& shortcut = shortcuts[index];
    return QStringLiteral("  %1\n      %2: \"%3\"\n")
        .arg(syntax, shortcut.shortTitle, shortcut.phrases.join(QStringLiteral("\", \"")));
}

QString widgetStartEntry() {
    return QStringLiteral("  %1\n      %2: %3\n")
        .arg(widgetStartSyntax, StartTimerFromWidgetIntent::title, StartTimerFromWidgetIntent::description);
}

QString widgetStopEntry() {
    return QStringLiteral("  %1\n      %2: %3\n")
        .arg(widgetStopSyntax, StopTimerFromWidgetIntent::title, StopTimerFromWidgetIntent::description);
}

QString widgetStopAllEntry() {
    return QStringLiteral("  %1\n      %2: %3\n")
        .arg(widgetStopAllSyntax, StopAllTimersFromWidgetIntent::title, StopAllTimersFromWidgetIntent::description);
}

QString commandHelp(const QString& usage, const QString& heading, const QString& entries) {
    return QStringLiteral("Usage: %1\n\n%2%3\n%4").arg(usage, heading, entries, helpOption);
}

QString timerHelp() {
    return commandHelp(QStringLiteral("quorva timer start|stop-all [OPTIONS]"), shortcutsHeading,
                       shortcutEntry(0) + shortcutEntry(1));
}

QString widgetHelp() {
    return commandHelp(QStringLiteral("quorva widget start|stop|stop-all [OPTIONS]"), widgetsHeading,
                       widgetStartEntry() + widgetStopEntry() + widgetStopAllEntry());
}

// --- subcommands ---

IntentCommandLine timerCommand(const QStringList& arguments) {
    const QString action = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (action == u"start") {
        const QString help = commandHelp(timerStartSyntax, shortcutsHeading, shortcutEntry(0));
        return withOptions(rest, {QStringLiteral("--tag"), QStringLiteral("--comment")}, help,
                           [](const Options& options) {
                               IntentRequest request;
                               request.kind = IntentRequest::Kind::startTimer;
                               request.tagName = options.value(QStringLiteral("--tag"));
                               request.comment = options.value(QStringLiteral("--comment"));
                               return intent(request);
                           });
    }
    if (action == u"stop-all") {
        const QString help = commandHelp(timerStopAllSyntax, shortcutsHeading, shortcutEntry(1));
        return withOptions(rest, {}, help, [](const Options&) {
            return intent(IntentRequest{IntentRequest::Kind::stopTimer, {}, {}, {}, {}});
        });
    }
    if (isHelp(action))
        return helpCommand(timerHelp());
    return usageError(action.isEmpty() ? QStringLiteral("timer needs start or stop-all")
                                       : QStringLiteral("unknown timer command %1").arg(action));
}

IntentCommandLine widgetCommand(const QStringList& arguments) {
    const QString action = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    const auto notUuid = [](const QString& name, const QString& text) {
        return usageError(QStringLiteral("%1 is not a UUID: %2").arg(name, text));
    };
    if (action == u"start") {
        const QString name = QStringLiteral("--tag-id");
        const QString help = commandHelp(widgetStartSyntax, widgetsHeading, widgetStartEntry());
        return withOptions(rest, {name}, help, [&](const Options& options) {
            IntentRequest request;
            request.kind = IntentRequest::Kind::startTimerFromWidget;
            request.tagId = options.value(name);
            if (request.tagId && !UuidText::parse(*request.tagId))
                return notUuid(name, *request.tagId);
            return intent(request);
        });
    }
    if (action == u"stop") {
        const QString name = QStringLiteral("--timer-id");
        const QString help = commandHelp(widgetStopSyntax, widgetsHeading, widgetStopEntry());
        return withOptions(rest, {name}, help, [&](const Options& options) {
            const std::optional<QString> id = options.value(name);
            if (!id)
                return usageError(QStringLiteral("widget stop needs %1").arg(name));
            if (!UuidText::parse(*id))
                return notUuid(name, *id);
            IntentRequest request;
            request.kind = IntentRequest::Kind::stopTimerFromWidget;
            request.timerId = *id;
            return intent(request);
        });
    }
    if (action == u"stop-all") {
        const QString help = commandHelp(widgetStopAllSyntax, widgetsHeading, widgetStopAllEntry());
        return withOptions(rest, {}, help, [](const Options&) {
            return intent(IntentRequest{IntentRequest::Kind::stopAllTimersFromWidget, {}, {}, {}, {}});
        });
    }
    if (isHelp(action))
        return helpCommand(widgetHelp());
    return usageError(action.isEmpty() ? QStringLiteral("widget needs start, stop or stop-all")
                                       : QStringLiteral("unknown widget command %1").arg(action));
}

// --- the application's own options ---

// Qt reads these itself (with one dash or two); the value of the first set follows as the next
// argument or after "=".
const QStringList qtOptionsWithValue{
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),        QStringLiteral("display"),
    QStringLiteral("name"),     QStringLiteral("geometry"),           QStringLiteral("title"),
    QStringLiteral("visual"),   QStringLiteral("style"),              QStringLiteral("stylesheet"),
    QStringLiteral("qmljsdebugger")};
const QStringList qtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                          QStringLiteral("dograb"), QStringLiteral("sync")};
// The storage switch of the interface tests.
const QString testStorageOption = QStringLiteral("--test-storage");

// How many arguments a Qt option at `index` takes up (1 or 2), or 0 when it is not one.
qsizetype qtOptionLength(const QStringList& arguments, qsizetype index) {
    const QString& argument = arguments[index];
    if (!argument.startsWith(u'-') || argument.size() < 2)
        return 0;
    QString name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    const bool hasValue = equals >= 0;
    if (hasValue)
        name.truncate(equals);
    if (qtFlags.contains(name) && !hasValue)
        return 1;
    if (!qtOptionsWithValue.contains(name))
        return 0;
    if (hasValue)
        return 1;
    return index + 1 < arguments.size() ? 2 : 0;
}

IntentCommandLine applicationCommand(const QStringList& arguments) {
    bool help = false;
    bool version = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (isHelp(argument)) {
            help = true;
        } else if (argument == u"--version" || argument == u"-v") {
            version = true;
        } else if (const qsizetype length = qtOptionLength(arguments, i); length > 0) {
            i += length - 1;
        } else if (argument == testStorageOption || argument.startsWith(testStorageOption + u'=')) {
            continue;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            const qsizetype equals = argument.indexOf(u'=');
            return usageError(QStringLiteral("unknown option %1").arg(equals > 0 ? argument.left(equals) : argument));
        } else {
            return usageError(QStringLiteral("unknown command %1").arg(argument));
        }
    }
    if (help)
        return helpCommand(IntentCommandLine::help());
    if (version)
        return IntentCommandLine{IntentCommandLine::Kind::version, {}, {}, {}};
    return IntentCommandLine{};
}

} // namespace

IntentCommandLine IntentCommandLine::parse(const QStringList& arguments) {
    if (arguments.isEmpty())
        return IntentCommandLine{};
    const QString& first = arguments.first();
    if (first == u"timer")
        return timerCommand(arguments.mid(1));
    if (first == u"widget")
        return widgetCommand(arguments.mid(1));
    // "quorva --help timer" asks for the same as "quorva help timer".
    if (first == u"help" || (isHelp(first) && arguments.size() == 2 &&
                             (arguments[1] == u"timer" || arguments[1] == u"widget"))) {
        const QString topic = arguments.value(1);
        if (arguments.size() > 2)
            return usageError(QStringLiteral("unexpected argument %1").arg(arguments[2]));
        if (topic.isEmpty())
            return helpCommand(help());
        if (topic == u"timer")
            return helpCommand(timerHelp());
        if (topic == u"widget")
            return helpCommand(widgetHelp());
        return usageError(QStringLiteral("unknown command %1").arg(topic));
    }
    return applicationCommand(arguments);
}

QString IntentCommandLine::help() {
    return QStringLiteral("Usage: quorva [COMMAND]\n"
                          "\n"
                          "Without a command, starts Quorva.\n"
                          "\n") +
           shortcutsHeading + shortcutEntry(0) + shortcutEntry(1) + u'\n' + widgetsHeading + widgetStartEntry() +
           widgetStopEntry() + widgetStopAllEntry() +
           QStringLiteral("\n"
                          "  quorva COMMAND --help    Show the help of one command.\n"
                          "  -h, --help               Show this text.\n"
                          "  -v, --version            Show the version.\n"
                          "\n"
                          "Exit status: 0 on success, 1 when the action failed (the reason is on standard error),\n"
                          "2 for arguments that are not understood.\n");
}

QString IntentCommandLine::versionText() {
    return QStringLiteral("quorva %1\n").arg(QLatin1StringView(QUORVA_VERSION));
}

QString IntentCommandLine::usageText(const QString& error) {
    return QStringLiteral("quorva: %1\nTry 'quorva --help'.\n").arg(error);
}

QString IntentCommandLine::output() const {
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
    return {};
}

int IntentCommandLine::exitCode() const {
    return kind == Kind::usageError ? 2 : 0;
}

} // namespace quorva
