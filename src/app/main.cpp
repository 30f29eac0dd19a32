// The application program (quorva-app), which `quorva` starts for anything but a subcommand: the
// command line (help, version, usage errors) and then the application itself.

#include "DisplayAvailability.h"

#include "app/intents/IntentCommandLine.h"
#include "app/intents/IntentCommandRunner.h"
#include "app/intents/LocalPeer.h"
#include "app/shell/Application.h"
#include "shared/utilities/Logger.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

namespace {

using namespace quorva;

void write(std::FILE* stream, const QString& text) {
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

int runSubcommand(int argc, char** argv, const IntentRequest& request) {
    QCoreApplication application(argc, argv);
    setApplicationIdentity();
    // The command's own output is its result or its error; the log stays quiet unless asked for
    // with QT_LOGGING_RULES, which is applied after these rules.
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*=false"));
    const IntentCommandRunner::Result result =
        IntentCommandRunner::execute(request, LocalPeer::intentSocketName());
    write(stdout, result.standardOutput);
    write(stderr, result.standardError);
    return result.exitCode;
}

} // namespace

// The views live in a static QML module; this pulls its registrations into the program.
Q_IMPORT_QML_PLUGIN(QuorvaPlugin)

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    const IntentCommandLine command = IntentCommandLine::parse(arguments);
    switch (command.kind) {
    case IntentCommandLine::Kind::help:
    case IntentCommandLine::Kind::version:
    case IntentCommandLine::Kind::usageError:
        write(command.exitCode() == 0 ? stdout : stderr, command.output());
        return command.exitCode();
    case IntentCommandLine::Kind::intent:
        return runSubcommand(argc, argv, command.request);
    case IntentCommandLine::Kind::launchApplication:
        break;
    }
    if (!canOpenDisplay(arguments)) {
        std::fputs(noDisplayMessage, stderr);
        return 1;
    }
    return runApplication(argc, argv);
}
