#include "app/intents/LocalPeer.h"

#include "shared/utilities/Logger.h"

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorva::LocalPeer {

std::optional<uid_t> userId(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
            0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool isOwnUser(qintptr socketDescriptor) {
    const std::optional<uid_t> peer = userId(socketDescriptor);
    return peer && *peer == ::geteuid();
}

bool isPrivateFolder(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::optional<QString> privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("quorva-%1").arg(::geteuid()));
    // mkdir fails on anything already there, which is then checked, never changed.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own))
        return own;
    return std::nullopt;
}

QString intentSocketName() {
    const std::optional<QString> folder = privateFolder();
    if (!folder) {
        qCWarning(AppLogger::intents, "No private folder for the intent socket");
        return {};
    }
    return QDir(*folder).filePath(QStringLiteral("quorva-intents"));
}

} // namespace quorva::LocalPeer
