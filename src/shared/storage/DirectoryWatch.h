#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace quorva {

// Tells when the entries of some folders change, from the kernel's file events (inotify): an entry
// made, removed, renamed, written or changed in its attributes, and a folder itself removed or
// moved away. One descriptor serves every folder, so a quiet folder costs no wake-up at all.
// Main thread only.
class DirectoryWatch : public QObject {
    Q_OBJECT

public:
    explicit DirectoryWatch(QObject* parent = nullptr);
    ~DirectoryWatch() override;

    // Starts watching the folder at `path`; false when it cannot be (no such folder, or the
    // kernel's watches or descriptors are used up). Watching a folder twice is watching it once.
    bool watch(const QString& path);
    int watchedFolders() const { return int(m_folders.size()); }

signals:
    // Something in `folder` changed; `entry` is the name of what changed inside it, empty when the
    // kernel dropped events and anything may have.
    void changed(const QString& folder, const QString& entry);
    // `folder` was removed or moved away: it is watched no longer.
    void lost(const QString& folder);

private:
    void readEvents();

    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_folders;
};

} // namespace quorva
