// The `quorva` program. A subcommand (a shortcut or widget action) is carried out without creating
// any window; without one the application starts.

#include "DisplayAvailability.h"
#include "PlaceholderWindow.h"

#include "app/intents/IntentCommandLine.h"
#include "app/intents/IntentCommandRunner.h"
#include "app/intents/WidgetIntentHost.h"
#include "app/intents/WidgetIntentService.h"
#include "app/state/AppState.h"
#include "shared/tracking/StorageLocationManager.h"
#include "shared/utilities/Logger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

#include <cstdio>

namespace {

using namespace quorva;

void setIdentity() {
    // The user settings (the chosen data folder) are found under these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorva"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorva.dev"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorva"));
}

void write(std::FILE* stream, const QString& text) {
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

int runSubcommand(int argc, char** argv, const IntentRequest& request) {
    QCoreApplication application(argc, argv);
    setIdentity();
    // The command's own output is its result or its error; the log stays quiet unless asked for
    // with QT_LOGGING_RULES, which is applied after these rules.
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*=false"));
    const IntentCommandRunner::Result result =
        IntentCommandRunner::execute(request, WidgetIntentHost::defaultSocketName());
    write(stdout, result.standardOutput);
    write(stderr, result.standardError);
    return result.exitCode;
}

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    setIdentity();

    StorageLocationManager& location = StorageLocationManager::shared();
    AppState state(location);
    // Widget actions arriving on the socket act through this performer, inside this process.
    WidgetIntentHost::setShared(std::make_shared<WidgetIntentService::Host>());
    WidgetIntentHost host;
    if (!host.listen())
        qCWarning(AppLogger::app, "Shortcuts and widget actions will not reach this instance");

    PlaceholderWindow window(state, location.storageURL());
    window.show();
    state.loadData();
    return application.exec();
}

} // namespace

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
