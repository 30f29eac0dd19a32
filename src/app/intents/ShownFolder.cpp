#include "app/intents/ShownFolder.h"

#include "app/intents/CommandFolder.h"
#include "app/intents/IntentRunner.h"
#include "app/intents/WidgetIntentService.h"
#include "shared/tracking/StorageLocationManager.h"
#include "shared/utilities/Logger.h"

#include <QDeadlineTimer>
#include <QSettings>
#include <QThread>

#include <cstdio>

namespace quorva {

namespace {

AppStateEnvironment sharing(AppStateEnvironment environment, NotificationCenter& notifications,
                            std::shared_ptr<QSettings> appGroup) {
    environment.notifications = &notifications;
    environment.appGroupSettings = std::move(appGroup);
    return environment;
}

} // namespace

ShownFolder::ShownFolder(StorageLocationManagerProtocol& location, bool followsChosenFolder,
                         const QString& socketName, AppStateEnvironment environment)
    : m_notifications(environment.notifications ? *environment.notifications
                                                : NotificationCenter::defaultCenter()),
      m_appGroup(environment.appGroupSettings ? environment.appGroupSettings
                                              : AppStateEnvironment::openAppGroupSettings()),
      m_state(location, sharing(std::move(environment), m_notifications, m_appGroup)),
      m_commandFolder(std::make_shared<CommandFolder>(location)) {
    if (followsChosenFolder) {
        const auto update = [folder = m_commandFolder, &location] { folder->update(location); };
        QObject::connect(&StorageLocationManager::shared(), &StorageLocationManager::currentURLChanged,
                         &m_state, update);
        QObject::connect(&StorageLocationManager::shared(),
                         &StorageLocationManager::hasSelectedLocationChanged, &m_state, update);
    }
    // The commands run on the socket's thread, which reads whether the folder may be used from the
    // copy the main thread keeps, and opens the state's shared settings file on its own: one
    // settings object is not to be used from two threads.
    WidgetIntentService::Factory intents = WidgetIntentService::throughGraph(
        [state = &m_state] { return state->sharedServices(); }, m_notifications,
        [file = m_appGroup->fileName(), format = m_appGroup->format()] {
            return std::make_shared<QSettings>(file, format);
        });
    // The store notes that its folder exists at its first read, and from then on refuses to make it
    // anew when it disappears: noted now, so that a folder gone before the first command or load is
    // not made anew by it.
    m_state.storage()->read([](HybridStorageService& storage) { storage.loadTags(); });
    // Before a folder is chosen, and while the chosen one is gone, a command is refused as the
    // windows refuse it, and as the command line refuses it without the application.
    WidgetIntentService::setLiveFactory([intents = std::move(intents), folder = m_commandFolder] {
        folder->requireUsable();
        return intents();
    });
    // A stop arriving that way first writes what was just typed into this window's editors.
    WidgetIntentService::setPendingEditsWriter([state = &m_state] { return state->writePendingEdits(); });
    // A command's change the folder refused is answered as kept only where the store kept it.
    IntentRunner::setKeptAsideReader(
        [state = &m_state] { return state->sharedServices().storage->published().kept; });
    WidgetIntentHost::setShared(std::make_shared<WidgetIntentService::Host>());
    m_host.emplace(socketName);
}

ShownFolder::~ShownFolder() {
    stopServing();
    WidgetIntentService::setPendingEditsWriter({});
    IntentRunner::setKeptAsideReader({});
    WidgetIntentHost::setShared({});
}

bool ShownFolder::listen() {
    return m_host->listen();
}

void ShownFolder::stopServing() {
    m_host.reset();
    WidgetIntentService::setLiveFactory({});
}

int ShownFolder::end(int exitCode, int limitMs) {
    stopServing();
    if (!finishQueuedStorageWork(limitMs)) {
        qCWarning(AppLogger::app, "Storage work still running %d ms after quitting; ending without it",
                  limitMs);
        // What the folder refused was kept the moment it refused it; what the storage was still
        // writing may not have reached the disk, and the user is told so.
        const AutomergeStorageService::Published published = m_state.storage()->published();
        if (const QString message =
                AutomergeStorageService::endingMessage(published.unwritten, published.kept);
            !message.isEmpty())
            std::fprintf(stderr, "quorva: %s\n", qUtf8Printable(message));
        std::fprintf(stderr,
                     "quorva: the data folder did not answer within %.1f s; a change still being written "
                     "to it may not be saved.\n",
                     limitMs / 1000.0);
        return 1;
    }
    return keepUnwrittenChanges(exitCode, limitMs);
}

bool ShownFolder::finishQueuedStorageWork(int limitMs) {
    // What the window still meant to read (the reload on coming to the front, a poll for changes,
    // the whole history read for the tags' last uses) waits in the same queue as the writes and can
    // take seconds after a while of use: only the writes are waited for. The executor runs one job
    // after another, so a job queued now runs last.
    m_state.storage()->executor()->abandonWaitingReads();
    const QFuture<void> last = m_state.finishStorageWork();
    const QDeadlineTimer deadline(limitMs);
    while (!last.isFinished()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

int ShownFolder::keepUnwrittenChanges(int exitCode, int limitMs) {
    using Store = AutomergeStorageService;
    QFuture<std::pair<Store::UnwrittenChanges, Store::KeptAside>> kept =
        m_state.storage()->run([](HybridStorageService& storage) {
            const Store::UnwrittenChanges unwritten = storage.unwrittenChanges();
            return std::pair{unwritten, unwritten.documents > 0 ? storage.keepUnwrittenChangesAside()
                                                                : Store::KeptAside{}};
        });
    const QDeadlineTimer deadline(limitMs);
    while (!kept.isFinished()) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr,
                         "quorva: changes the data folder did not take could not be kept: the storage did "
                         "not answer\n");
            return 1;
        }
        QThread::msleep(2);
    }
    const auto& [unwritten, aside] = kept.result();
    if (const QString message = Store::endingMessage(unwritten, aside); !message.isEmpty())
        std::fprintf(stderr, "quorva: %s\n", qUtf8Printable(message));
    return aside.failure ? 1 : exitCode;
}

} // namespace quorva
