#pragma once

#include <QString>

#include <utility>

#include "shared/storage/StorageLockError.h"

namespace quorva {

// The exclusive advisory lock (flock) that serialises every writer of one data folder on one machine:
// other processes and other store objects of this process alike, since each acquisition opens a
// descriptor of its own. Not re-entrant: a holder asking again would wait for itself.
class StorageFileLock {
public:
    StorageFileLock() = delete;

    static constexpr const char* filename = ".quorva.writelock.nosync";

    static QString lockFilePath(const QString& folder);

    // Runs the body while holding the folder's lock, blocking until it is free. Throws a
    // StorageLockError (a folder that does not exist among them: it is not made), or the body's own
    // error after releasing the lock.
    template <typename Body> static decltype(auto) withExclusiveLock(const QString& folder, Body&& body) {
        Held held(folder);
        return std::forward<Body>(body)();
    }

    // Whether the lock could be taken at this moment; never waits, never throws.
    static bool isLockFree(const QString& folder);

private:
    class Held {
    public:
        explicit Held(const QString& folder);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        int m_fd;
    };

    static int openLockFile(const QString& lockFile);
};

} // namespace quorva
