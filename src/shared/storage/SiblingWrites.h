#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

#include "shared/storage/FileStamp.h"

namespace quorva {

// The stamps that the store objects sharing this ledger gave the data files they last wrote or
// removed: in the application, the window's store and the one that serves commands, each of which
// tells the other of its changes itself. A file that still has such a stamp is no outside change
// to them; a file anyone else wrote since has another stamp. The objects work on threads of their
// own, so every call takes a lock.
class SiblingWrites {
public:
    // One of the objects left the file at `path` with `stamp` (absent when it removed it).
    void note(const QString& path, const std::optional<FileStamp>& stamp);
    // A note of a write of `path` (StorageFiles::writeAtomically), taken before the file takes its
    // place: a reader of the folder on another thread must never see it unnoted.
    std::function<void(const FileStamp&)> noteFor(const QString& path);
    // Whether the file at `path`, with `stamp` now, is as one of the objects left it.
    bool isAsLeft(const QString& path, const std::optional<FileStamp>& stamp) const;
    // How many writes have been noted so far. A stamp read while another write was noted may be
    // older than the two kept: a reader that finds it unknown reads the file's stamp again.
    quint64 notes() const;

private:
    // The last two stamps of each file: a write is noted just before its file takes the place of
    // the one noted before it, which a reader may still find there meanwhile.
    struct Left {
        std::optional<FileStamp> last;
        std::optional<std::optional<FileStamp>> previous;
    };

    mutable std::mutex m_mutex;
    QHash<QString, Left> m_stamps;
    quint64 m_notes = 0;
};

} // namespace quorva
