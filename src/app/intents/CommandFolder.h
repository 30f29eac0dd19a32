#pragma once

#include <QMutex>
#include <QString>

#include <optional>

namespace quorva {

class StorageLocationManagerProtocol;

// The data folder as the commands that come from outside the windows (subcommands, shortcuts,
// widget actions) see it, and whether they may act on it. The application's socket serves them on
// a thread of its own: this copy of the location, which the main thread keeps up to date, is read
// there. Commands refuse to act before the user has chosen a folder (a timer started in the default
// one would run on unseen once another is chosen) and while the chosen folder is gone (an unmounted
// disk: a folder made anew in its place would hide it, and an empty one would say no timer runs).
class CommandFolder {
public:
    explicit CommandFolder(const StorageLocationManagerProtocol& location);

    // Main thread: the location changed.
    void update(const StorageLocationManagerProtocol& location);

    QString folder() const;
    // What the user is told when no command may act on the folder now; none when they may.
    std::optional<QString> refusal() const;
    // Throws a ServiceError with the refusal.
    void requireUsable() const;

    // The chosen folder cannot be found; the same words with or without the application running.
    static QString missingFolderMessage(const QString& folder);
    static const QString notChosenMessage;

private:
    mutable QMutex m_mutex;
    QString m_folder;
    bool m_chosen = false;
    std::optional<QString> m_unusableChosen;
};

} // namespace quorva
