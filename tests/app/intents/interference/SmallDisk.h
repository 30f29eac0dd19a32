#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quorva::test {

// A small file system of its own at the path, for as long as it lives, where mounting is allowed
// (as root); elsewhere the disk never fills.
class SmallDisk {
public:
    explicit SmallDisk(const QString& path) : m_path(QFile::encodeName(path)) {
        QDir().mkpath(path);
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=16m") == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    bool isFull() const { return m_full; }

    // Takes whatever room is left.
    void fill() {
        const int fd = ::open((m_path + "/filler").constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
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
        ::unlink((m_path + "/filler").constData());
        m_full = false;
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_full = false;
};

} // namespace quorva::test
