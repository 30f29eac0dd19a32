#include "app/intents/IntentClient.h"

#include "app/intents/LocalPeer.h"
#include "shared/utilities/Logger.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Plain system calls rather than QLocalSocket: the command line would otherwise load QtNetwork and
// the libraries it brings along for a single connection, which costs more than most commands do.

namespace quorva {

namespace {

constexpr qint64 retryIntervalMs = 10;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A name without a folder lies in the temporary folder, as local socket names do elsewhere in Qt.
QByteArray socketPath(const QString& socketName) {
    const QString path = socketName.startsWith(QLatin1Char('/'))
                             ? socketName
                             : QDir::tempPath() + QLatin1Char('/') + socketName;
    return QFile::encodeName(path);
}

// Waits for `events` on the descriptor until the deadline; false on timeout or error.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const qint64 remaining = deadline.remainingTime();
        const int ready = ::poll(&entry, 1, remaining < 0 ? -1 : int(std::min<qint64>(remaining, INT_MAX)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool connectWithin(int fd, const QByteArray& path, int timeoutMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // A listener whose queue of connections is full refuses for now; it is asked again shortly.
        if (errno != EAGAIN || deadline.hasExpired())
            return false;
        ::poll(nullptr, 0, int(std::min<qint64>(deadline.remainingTime(), retryIntervalMs)));
    }
}

bool writeAll(int fd, const QByteArray& bytes, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

// Everything up to the first line feed, the end of the stream or the deadline.
QByteArray readLine(int fd, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray received;
    char buffer[4096];
    while (!received.contains('\n')) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, n);
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || !waitFor(fd, POLLIN, deadline))
            break;
    }
    return received;
}

} // namespace

IntentClient::Outcome IntentClient::send(const IntentRequest& request, const QString& socketName,
                                         int replyTimeout) {
    if (socketName.isEmpty())
        return Outcome{Outcome::Kind::noHost, {}};
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0 || !connectWithin(socket.get(), socketPath(socketName), connectTimeoutMs))
        return Outcome{Outcome::Kind::noHost, {}};
    // Whoever listens there must be this user's own Quorva before it hears a word; anyone else's
    // listener is treated like none, so the command runs here.
    if (!LocalPeer::isOwnUser(socket.get())) {
        qCWarning(AppLogger::intents, "The intent socket %s is held by another user; not used",
                  qUtf8Printable(socketName));
        return Outcome{Outcome::Kind::noHost, {}};
    }

    if (!writeAll(socket.get(), request.encoded(), connectTimeoutMs))
        return Outcome{Outcome::Kind::lost, {}};

    const QByteArray received = readLine(socket.get(), replyTimeout);
    const qsizetype end = received.indexOf('\n');
    if (end < 0)
        return Outcome{Outcome::Kind::lost, {}};
    const std::optional<IntentReply> reply = IntentReply::decode(received.left(end));
    if (!reply)
        return Outcome{Outcome::Kind::lost, {}};
    return Outcome{Outcome::Kind::answered, *reply};
}

} // namespace quorva
