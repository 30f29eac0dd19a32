#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quorva::test {

// A small file system of its own mounted at a folder for as long as it lives, as a user's own disk
// is: the test fills it, gives the room back, or mounts it again read-only. Mounting needs the right
// to (root); without it nothing is mounted and isMounted() says so, for the test to skip.
class SmallDisk {
public:
    explicit SmallDisk(const QString& path, const char* size = "2m") : m_path(QFile::encodeName(path)) {
        QDir().mkpath(path);
        const QByteArray options = QByteArray("size=") + size;
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    // Filled and not given its room back since.
    bool isFull() const { return m_full; }

    // Takes whatever room is left, with a hidden file that no data folder reads.
    void fill() {
        const int fd = ::open(filler().constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return;
        const QByteArray chunk(1 << 16, 'x');
        for (qsizetype size = chunk.size(); size > 0; size /= 2) {
            while (::write(fd, chunk.constData(), size_t(size)) == ssize_t(size)) {
            }
        }
        ::close(fd);
        m_full = true;
    }
    void makeRoom() {
        ::unlink(filler().constData());
        m_full = false;
    }

    // As a disk the system mounts read-only again after an error, or a read-only share: what is on
    // it stays readable.
    bool remountReadOnly() { return remount(MS_RDONLY); }
    bool remountWritable() { return remount(0); }

private:
    QByteArray filler() const { return m_path + "/.filler"; }
    bool remount(unsigned long flags) {
        return m_mounted && ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
    }

    QByteArray m_path;
    bool m_mounted = false;
    bool m_full = false;
};

} // namespace quorva::test
