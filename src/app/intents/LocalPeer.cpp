#include "app/intents/LocalPeer.h"

#include "launcher/IntentSocket.h"
#include "shared/utilities/Logger.h"

#include <QFile>

// The launcher finds the socket without Qt; the application must listen where it looks, so both
// take the folder from the same code.

namespace quorva::LocalPeer {

std::optional<uid_t> userId(qintptr socketDescriptor) {
    return launcher::IntentSocket::peerUserId(static_cast<int>(socketDescriptor));
}

bool isOwnUser(qintptr socketDescriptor) {
    return launcher::IntentSocket::isOwnUser(static_cast<int>(socketDescriptor));
}

bool isPrivateFolder(const QString& path) {
    return launcher::IntentSocket::isPrivateFolder(QFile::encodeName(path).toStdString());
}

std::optional<QString> privateFolder() {
    const std::optional<std::string> folder = launcher::IntentSocket::privateFolder();
    if (!folder)
        return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(*folder));
}

QString intentSocketName() {
    const std::string path = launcher::IntentSocket::defaultPath();
    if (path.empty()) {
        qCWarning(AppLogger::intents, "No private folder for the intent socket");
        return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace quorva::LocalPeer
