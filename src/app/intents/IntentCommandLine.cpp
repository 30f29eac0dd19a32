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

IntentCommandLine helpCommand() {
    return IntentCommandLine{IntentCommandLine::Kind::help, {}, {}};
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
IntentCommandLine withOptions(const QStringList& arguments, const QStringList& allowed, Build build) {
    const Options options = Options::read(arguments, allowed);
    if (options.help)
        return helpCommand();
    if (!options.error.isEmpty())
        return usageError(options.error);
    return build(options);
}

IntentCommandLine timerCommand(const QStringList& arguments) {
    const QString action = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (action == u"start") {
        return withOptions(rest, {QStringLiteral("--tag"), QStringLiteral("--comment")}, [](const Options& options) {
            IntentRequest request;
            request.kind = IntentRequest::Kind::startTimer;
            request.tagName = options.value(QStringLiteral("--tag"));
            request.comment = options.value(QStringLiteral("--comment"));
            return intent(request);
        });
    }
    if (action == u"stop-all") {
        return withOptions(rest, {}, [](const Options&) {
            return intent(IntentRequest{IntentRequest::Kind::stopTimer, {}, {}, {}, {}});
        });
    }
    if (isHelp(action))
        return helpCommand();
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
        return withOptions(rest, {name}, [&](const Options& options) {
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
        return withOptions(rest, {name}, [&](const Options& options) {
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
        return withOptions(rest, {}, [](const Options&) {
            return intent(IntentRequest{IntentRequest::Kind::stopAllTimersFromWidget, {}, {}, {}, {}});
        });
    }
    if (isHelp(action))
        return helpCommand();
    return usageError(action.isEmpty() ? QStringLiteral("widget needs start, stop or stop-all")
                                       : QStringLiteral("unknown widget command %1").arg(action));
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
    if (first == u"help" || std::any_of(arguments.cbegin(), arguments.cend(), isHelp))
        return helpCommand();
    // Options first (-platform offscreen, --test-storage=...) are the application's and Qt's.
    if (first.startsWith(u'-'))
        return IntentCommandLine{};
    return usageError(QStringLiteral("unknown command %1").arg(first));
}

QString IntentCommandLine::help() {
    QString text =
        QStringLiteral("Usage: quorva [COMMAND]\n"
                       "\n"
                       "Without a command, starts Quorva.\n"
                       "\n"
                       "Shortcuts (run in Quorva when it is running, else on the same data folder here):\n");
    const QList<AppShortcut> shortcuts = QuorvaShortcuts::appShortcuts();
    const QStringList syntax{QStringLiteral("quorva timer start [--tag NAME] [--comment TEXT]"),
                             QStringLiteral("quorva timer stop-all")};
    for (qsizetype i = 0; i < shortcuts.size() && i < syntax.size(); ++i) {
        text +=
            QStringLiteral("  %1\n      %2: \"%3\"\n")
                .arg(syntax[i], shortcuts[i].shortTitle, shortcuts[i].phrases.join(QStringLiteral("\", \"")));
    }
    text += QStringLiteral(
                "\n"
                "Widget actions (act only on a running Quorva; without it they do nothing):\n"
                "  quorva widget start [--tag-id UUID]\n      %1: %2\n"
                "  quorva widget stop --timer-id UUID\n      %3: %4\n"
                "  quorva widget stop-all\n      %5: %6\n"
                "\n"
                "  -h, --help    Show this text.\n"
                "\n"
                "Exit status: 0 on success, 1 when the action failed (the reason is on standard error),\n"
                "2 for arguments that are not understood.\n")
                .arg(StartTimerFromWidgetIntent::title, StartTimerFromWidgetIntent::description,
                     StopTimerFromWidgetIntent::title, StopTimerFromWidgetIntent::description,
                     StopAllTimersFromWidgetIntent::title, StopAllTimersFromWidgetIntent::description);
    return text;
}

} // namespace quorva
