#include "app/intents/SubcommandProgram.h"

#include "app/intents/IntentCommandRunner.h"
#include "app/intents/LocalPeer.h"
#include "app/intents/WidgetIntentService.h"
#include "shared/tracking/ServiceGraph.h"
#include "shared/tracking/StorageLocationManager.h"
#include "shared/utilities/SerialExecutor.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "automerge/worker_threads.h"

#include <openssl/crypto.h>

#include <memory>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace quorva {

namespace {

// A command does one step at a time and waits for each: its storage work runs on this thread when
// asked for, rather than on a worker thread that every step would have to wake.
class CallingThreadExecutor : public SerialExecutor {
public:
    void post(Job job) override { job(); }
};

} // namespace

void writeCommandOutput(std::FILE* stream, const QString& text) {
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void runSubcommandProgram(int argc, char** argv, const launcher::CommandRequest& request) {
    // The engine hashes with libcrypto, which would otherwise read and apply the system's OpenSSL
    // configuration (providers, engines, policies) at its first use; a SHA-256 of our own documents
    // needs none of it, and reading it costs more than the hashing.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    // A command saves a month or two and exits: starting the engine's save threads would cost
    // more than they win.
    automerge::setWorkerThreadsEnabled(false);
    QCoreApplication application(argc, argv);
    // The application's names, so both read the same user settings.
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
    writeCommandOutput(stdout, result.standardOutput);
    writeCommandOutput(stderr, result.standardError);
    // Every file the command wrote is synced and its output is flushed: tearing down Qt, the
    // storage objects and the libraries would cost the user a few more milliseconds for nothing.
#if defined(__SANITIZE_ADDRESS__)
    // _exit skips the leak check a sanitized build makes at exit; what is still in use here is not
    // a leak, what nothing points to is.
    __lsan_do_leak_check();
#endif
    ::_exit(result.exitCode);
}

} // namespace quorva
