/*
 * Turns inotify events into the signals changed and lost. The first watch opens the descriptor and
 * ties a socket notifier to it; from then on the event loop calls readEvents whenever events wait.
 * The map from watch number to path joins the two halves: watch fills it, and readEvents looks up
 * each event's folder in it and drops folders that are gone.
 */
#include "shared/storage/DirectoryWatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace quorva {

namespace {

// IN_ONLYDIR is no event: it makes adding a watch fail for a path that is not a folder.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                  IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

DirectoryWatch::DirectoryWatch(QObject* parent) : QObject(parent) {}

DirectoryWatch::~DirectoryWatch() {
    // The notifier goes first, so that it does not outlive the descriptor it listens on.
    delete m_notifier;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool DirectoryWatch::watch(const QString& path) {
    if (m_descriptor < 0) {
        m_descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_descriptor < 0)
            return false;
        m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &DirectoryWatch::readEvents);
    }
    const int watch = ::inotify_add_watch(m_descriptor, QFile::encodeName(path).constData(), folderEvents);
    if (watch < 0)
        return false;
    // The kernel returns the same number for a folder already watched, so the entry is replaced,
    // not doubled.
    m_folders.insert(watch, path);
    return true;
}

void DirectoryWatch::readEvents() {
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        // Reads until nothing is left; the descriptor is non-blocking, so the last read fails
        // instead of hanging the thread.
        const ssize_t size = ::read(m_descriptor, buffer.data(), buffer.size());
        if (size <= 0)
            return;
        for (ssize_t offset = 0; offset < size;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            const QString entry =
                event.len > 0 ? QFile::decodeName(buffer.data() + offset + sizeof event) : QString();
            offset += ssize_t(sizeof event) + event.len;
            // An overflow event belongs to no watch, so it must be handled before the lookup,
            // which would skip it.
            if (event.mask & IN_Q_OVERFLOW) {
                for (const QString& folder : std::as_const(m_folders))
                    emit changed(folder, QString());
                continue;
            }
            const auto found = m_folders.constFind(event.wd);
            if (found == m_folders.cend())
                continue;
            const QString folder = *found;
            // The kernel ends a watch whose folder went (IN_IGNORED follows IN_DELETE_SELF); a
            // folder moved away would go on being watched where it went.
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (event.mask & IN_MOVE_SELF)
                    ::inotify_rm_watch(m_descriptor, event.wd);
                // Removed before the signal, so a slot may watch the same path again without
                // losing the new entry. The IN_IGNORED that follows then finds no folder, and lost
                // is not sent twice.
                m_folders.remove(event.wd);
                emit lost(folder);
                continue;
            }
            emit changed(folder, entry);
        }
    }
}

} // namespace quorva
