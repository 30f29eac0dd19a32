#include "launcher/IntentSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorva::launcher::IntentSocket {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int retryIntervalMs = 10;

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

class Deadline {
public:
    explicit Deadline(int milliseconds) : m_end(Clock::now() + std::chrono::milliseconds(milliseconds)) {}
    int remainingMs() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - Clock::now()).count();
        return int(std::clamp<long long>(left, 0, INT_MAX));
    }
    bool hasExpired() const { return Clock::now() >= m_end; }

private:
    Clock::time_point m_end;
};

// Waits for `events` on the descriptor until the deadline; false on timeout or error.
bool waitFor(int fd, short events, const Deadline& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, deadline.remainingMs());
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool connectWithin(int fd, const std::string& path, int timeoutMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const Deadline deadline(timeoutMs);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // A listener whose queue of connections is full refuses for now; it is asked again shortly.
        if (errno != EAGAIN || deadline.hasExpired())
            return false;
        ::poll(nullptr, 0, std::min(deadline.remainingMs(), retryIntervalMs));
    }
}

bool writeAll(int fd, std::string_view bytes, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += std::size_t(n);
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
std::string readLine(int fd, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    std::string received;
    char buffer[4096];
    while (received.find('\n') == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, std::size_t(n));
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

Exchange exchange(const std::string& path, std::string_view request, int replyTimeout) {
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0 || !connectWithin(socket.get(), path, connectTimeoutMs))
        return {};
    // Whoever listens there must be this user's own Quorva before it hears a word; anyone else's
    // listener is treated like none, so the command runs here.
    if (!isOwnUser(socket.get()))
        return Exchange{Exchange::Outcome::noHost, {}, true};
    // A listener that refuses the connection answers at once and closes it, maybe before all of the
    // request was sent: its answer still waits to be read.
    const bool sent = writeAll(socket.get(), request, connectTimeoutMs);
    std::string received = readLine(socket.get(), sent ? replyTimeout : connectTimeoutMs);
    const std::size_t end = received.find('\n');
    if (end == std::string::npos) {
        // Without its line feed the request was never whole there, so it was not carried out.
        return Exchange{sent ? Exchange::Outcome::lost : Exchange::Outcome::refused, {}, false};
    }
    received.resize(end);
    return Exchange{Exchange::Outcome::answered, std::move(received), false};
}

std::optional<uid_t> peerUserId(int socketDescriptor) {
    if (socketDescriptor < 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool isOwnUser(int socketDescriptor) {
    const std::optional<uid_t> peer = peerUserId(socketDescriptor);
    return peer && *peer == ::geteuid();
}

bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::string temporaryFolder() {
    const char* variable = std::getenv("TMPDIR");
    std::string folder = variable && *variable ? variable : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::optional<std::string> privateFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && isPrivateFolder(runtime))
        return std::string(runtime);
    const std::string folder = temporaryFolder();
    const std::string own = (folder == "/" ? "" : folder) + "/quorva-" + std::to_string(::geteuid());
    // mkdir fails on anything already there, which is then checked, never changed.
    ::mkdir(own.c_str(), 0700);
    if (isPrivateFolder(own))
        return own;
    return std::nullopt;
}

std::string defaultPath() {
    const std::optional<std::string> folder = privateFolder();
    if (!folder)
        return {};
    return (folder->size() > 1 && folder->back() == '/' ? *folder : *folder + '/') + "quorva-intents";
}

} // namespace quorva::launcher::IntentSocket
