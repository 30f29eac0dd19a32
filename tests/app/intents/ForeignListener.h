#pragma once

// A local-socket listener run by another user (nobody), in a child process: what it receives is
// what a command leaked to a stranger. Needs root to change user; otherwise it reports itself
// unavailable and the test skips.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorva::test {

struct ForeignUser {
    uid_t uid;
    gid_t gid;

    // "nobody", when this process may become it.
    static std::optional<ForeignUser> nobody() {
        if (::geteuid() != 0)
            return std::nullopt;
        const passwd* entry = ::getpwnam("nobody");
        if (!entry || entry->pw_uid == 0)
            return std::nullopt;
        return ForeignUser{entry->pw_uid, entry->pw_gid};
    }
};

class ForeignListener {
public:
    // Listens at `path` as `user`; the folder must let that user create the socket.
    ForeignListener(const QString& path, ForeignUser user) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const QByteArray name = QFile::encodeName(path);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(fds[0]);
            listenAs(name, user, fds[1]);
        }
        ::close(fds[1]);
        m_pipe = fds[0];
        char ready = 0;
        m_listening = m_child > 0 && ::read(m_pipe, &ready, 1) == 1 && ready == 'r';
    }

    ~ForeignListener() { stop(); }

    bool isListening() const { return m_listening; }

    // Ends the listener; everything it was sent.
    QByteArray received() {
        stop();
        return m_received;
    }

private:
    // In the child: only system calls from here on, then _exit.
    [[noreturn]] static void listenAs(const QByteArray& path, ForeignUser user, int report) {
        if (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(1);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        ::unlink(path.constData());
        if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.constData(), 0777) != 0 || ::listen(server, 8) != 0)
            ::_exit(1);
        if (::write(report, "r", 1) != 1)
            ::_exit(1);
        for (;;) {
            const int client = ::accept(server, nullptr, nullptr);
            if (client < 0)
                continue;
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(client, buffer, sizeof buffer)) > 0) {
                if (::write(report, buffer, static_cast<size_t>(n)) != n)
                    ::_exit(1);
            }
            ::close(client);
        }
    }

    void stop() {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
            m_child = -1;
        }
        if (m_pipe >= 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(m_pipe, buffer, sizeof buffer)) > 0)
                m_received.append(buffer, n);
            ::close(m_pipe);
            m_pipe = -1;
        }
    }

    pid_t m_child = -1;
    int m_pipe = -1;
    bool m_listening = false;
    QByteArray m_received;
};

} // namespace quorva::test
