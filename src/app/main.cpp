// The application program (quorva-app), which `quorva` starts for anything but a subcommand: the
// command line (help, version, usage errors) and then the application itself.

#include "DisplayAvailability.h"

#include "app/intents/IntentCommandLine.h"
#include "app/intents/SubcommandProgram.h"
#include "app/shell/Application.h"
#include "shared/utilities/FreedMemory.h"
#include "shared/utilities/UnicodeText.h"

#include <QStringList>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

// The views live in a static QML module; this pulls its registrations into the program.
Q_IMPORT_QML_PLUGIN(QuorvaPlugin)

int main(int argc, char** argv) {
    using namespace quorva;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(UnicodeText::fromUtf8(argv[i]));

    const IntentCommandLine command = IntentCommandLine::parse(arguments);
    switch (command.kind) {
    case IntentCommandLine::Kind::help:
    case IntentCommandLine::Kind::version:
    case IntentCommandLine::Kind::usageError:
        writeCommandOutput(command.exitCode() == 0 ? stdout : stderr, command.output());
        return command.exitCode();
    case IntentCommandLine::Kind::intent:
        runSubcommandProgram(argc, argv, command.request);
    case IntentCommandLine::Kind::launchApplication:
        break;
    }
    if (!canOpenDisplay(arguments)) {
        std::fputs(noDisplayMessage, stderr);
        return 1;
    }
    allocateForReturningMemory();
    return runApplication(argc, argv);
}
