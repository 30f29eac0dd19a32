#pragma once

#include "app/intents/WidgetIntentHost.h"
#include "app/state/AppState.h"

#include <QString>

#include <memory>
#include <optional>

namespace quorva {

class CommandFolder;
class StorageLocationManagerProtocol;

// The data folder the windows show: its state, and the socket on which the commands from outside
// the windows (subcommands, shortcuts, widget actions) reach this process. Both act through one
// store, the state's own: a change made either way is written back by it, whatever happens to the
// files after. The application and the tests that play it build it here alike.
class ShownFolder {
public:
    // `followsChosenFolder`: the commands follow the user's choice of folder as it changes; a
    // --test-storage launch keeps its folder, and must never touch the user's own data.
    ShownFolder(StorageLocationManagerProtocol& location, bool followsChosenFolder, const QString& socketName,
                AppStateEnvironment environment = {});
    // Stops serving first: no command acts on a state that is going.
    ~ShownFolder();
    ShownFolder(const ShownFolder&) = delete;
    ShownFolder& operator=(const ShownFolder&) = delete;

    AppState& state() { return m_state; }
    // Opens the socket; false when another process holds it.
    bool listen();
    // Lives on the socket's thread: connect to its signals; call nothing on it.
    WidgetIntentHost& host() const { return *m_host->host(); }

    // Quitting: a command still running on the socket is dropped, its client told by the lost
    // connection; the storage writes already queued (a stop chosen just before quitting, the
    // commands' last writes) are let finish, the reads still waiting given up; then what the data
    // folder refused (a full disk, a folder gone) goes to the program's own folder, to be saved at
    // the next start on this folder, and the user is told on the standard error. Each waits at most
    // `limitMs` (a disk that hangs). The exit status: `exitCode`, or 1 when what was refused could
    // not be kept.
    int end(int exitCode, int limitMs);

private:
    void stopServing();
    bool finishQueuedStorageWork(int limitMs);
    int keepUnwrittenChanges(int exitCode, int limitMs);

    // Where the state hears of changes made outside its windows, and the settings it shares with
    // them: the commands served beside it post and read there too.
    NotificationCenter& m_notifications;
    std::shared_ptr<QSettings> m_appGroup;
    AppState m_state;
    std::shared_ptr<CommandFolder> m_commandFolder;
    std::optional<IntentHostThread> m_host;
};

} // namespace quorva
