// The `quorva` program as the user starts it. A subcommand (a shortcut or widget action) is carried
// out here, with QtCore and QtNetwork alone; anything else (no subcommand, help, a usage error) is
// handed to the application program, which replaces this process with the same arguments. A
// subcommand thus never loads the GUI libraries, which would take longer than the command itself.

#include "app/intents/IntentCommandLine.h"
#include "app/intents/IntentCommandRunner.h"
#include "app/intents/LocalPeer.h"
#include "app/intents/WidgetIntentService.h"
#include "shared/tracking/SerialExecutor.h"
#include "shared/tracking/ServiceGraph.h"
#include "shared/tracking/StorageLocationManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

using namespace quorva;

void write(std::FILE* stream, const QString& text) {
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// A command does one step at a time and waits for each: its storage work runs on this thread when
// asked for, rather than on a worker thread that every step would have to wake.
class CallingThreadExecutor : public SerialExecutor {
public:
    void post(Job job) override { job(); }
};

// As the application program runs a subcommand (src/app/main.cpp): the same names for the user
// settings, and a log that stays quiet unless asked for with QT_LOGGING_RULES.
int runSubcommand(int argc, char** argv, const IntentRequest& request) {
    // The engine hashes with libcrypto, which would otherwise read and apply the system's OpenSSL
    // configuration (providers, engines, policies) at its first use; a SHA-256 of our own documents
    // needs none of it, and reading it costs more than the hashing.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorva"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorva.dev"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorva"));
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*=false"));
    WidgetIntentService::setLiveFactory([executor = std::make_shared<CallingThreadExecutor>()] {
        ServiceGraph::Options options;
        options.executor = executor;
        return WidgetIntentService::onFolder(StorageLocationManager::shared().storageURL(),
                                             NotificationCenter::defaultCenter(),
                                             WidgetIntentService::openAppGroupSettings(), options);
    });
    const IntentCommandRunner::Result result =
        IntentCommandRunner::execute(request, LocalPeer::intentSocketName());
    write(stdout, result.standardOutput);
    write(stderr, result.standardError);
    return result.exitCode;
}

// The application program lies at the same place relative to this one in the build and in the
// installation.
int runApplication(char** argv) {
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    program.resize(length > 0 ? size_t(length) : 0);
    const std::string application =
        program.substr(0, program.rfind('/') + 1) + "../libexec/quorva/quorva-app";
    ::execv(application.c_str(), argv);
    std::fprintf(stderr, "quorva: cannot start %s: %s\n", application.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const IntentCommandLine command = IntentCommandLine::parse(arguments);
    if (command.kind == IntentCommandLine::Kind::intent)
        return runSubcommand(argc, argv, command.request);
    return runApplication(argv);
}
