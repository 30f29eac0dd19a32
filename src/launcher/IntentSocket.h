#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace quorva::launcher {

// The local socket on which the running application takes the user's commands, from the client's
// side. Plain system calls: both the launcher and the Qt programs use it. The socket carries the
// user's commands (tag names, comments), so both ends make sure they talk to the same user.
namespace IntentSocket {

// Blocking waits, in milliseconds.
inline constexpr int connectTimeoutMs = 2000;
inline constexpr int replyTimeoutMs = 60000;

struct Exchange {
    enum class Outcome {
        // The listener answered with the line in `reply` (without its line feed).
        answered,
        // No listener of this user: the caller runs the command itself, or does nothing.
        noHost,
        // The listener took the request but gave no whole line back; it may or may not have acted.
        lost,
        // The listener closed the connection before the whole request reached it, without a word:
        // it cannot have acted.
        refused,
    };
    Outcome outcome = Outcome::noHost;
    std::string reply;
    // With noHost: a listener was there but runs as another user.
    bool foreignListener = false;
};

// Connects to the socket at `path`, checks that its listener runs as this user, sends `request`
// (one line) and reads one line back. A listener that refuses the connection may answer before it
// has read the request, and close it: that answer is read even when sending failed.
Exchange exchange(const std::string& path, std::string_view request, int replyTimeout = replyTimeoutMs);

// The user id of the process at the other end of a connected local socket; nothing when the
// system does not say.
std::optional<uid_t> peerUserId(int socketDescriptor);
// True when the other end runs as this process's user.
bool isOwnUser(int socketDescriptor);

// The folder exists, is no symbolic link, belongs to this user and lets nobody else in.
bool isPrivateFolder(const std::string& path);
// A folder only this user can enter: XDG_RUNTIME_DIR when it is such a folder, else "quorva-<uid>"
// in the temporary folder ($TMPDIR, else /tmp), created with mode 0700 when missing. Nothing when
// neither is private (say another user made the temporary one first).
std::optional<std::string> privateFolder();
// The temporary folder: $TMPDIR without trailing slashes, else /tmp.
std::string temporaryFolder();
// "quorva-intents" in the private folder; empty when there is none, and then nothing listens.
std::string defaultPath();

} // namespace IntentSocket

} // namespace quorva::launcher
