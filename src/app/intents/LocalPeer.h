#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include <sys/types.h>

namespace quorva {

// Who is at the other end of the intent socket, and where that socket may live. The socket carries
// the user's commands (tag names, comments), so both sides make sure they talk to the same user.
namespace LocalPeer {

// The user id of the process at the other end of a connected local socket; nothing when the
// system does not say.
std::optional<uid_t> userId(qintptr socketDescriptor);
// True when the other end runs as this process's user.
bool isOwnUser(qintptr socketDescriptor);

// A folder only this user can enter: XDG_RUNTIME_DIR when it is such a folder, else "quorva-<uid>"
// in the temporary folder, created with mode 0700 when missing. Nothing when neither is private
// (say another user made the temporary one first).
std::optional<QString> privateFolder();
// The folder exists, is no symbolic link, belongs to this user and lets nobody else in.
bool isPrivateFolder(const QString& path);
// "quorva-intents" in the private folder; empty when there is none, and then nothing listens.
QString intentSocketName();

} // namespace LocalPeer

} // namespace quorva
