#include "app/intents/IntentClient.h"

#include "launcher/IntentSocket.h"
#include "shared/utilities/Logger.h"

#include <QDir>
#include <QFile>

// The launcher's own client, plain system calls rather than QLocalSocket: the subcommand program
// would otherwise load QtNetwork and the libraries it brings along for a single connection.

namespace quorva {

namespace {

using launcher::IntentSocket::Exchange;

// A name without a folder lies in the temporary folder, as local socket names do elsewhere in Qt.
std::string socketPath(const QString& socketName) {
    const QString path = socketName.startsWith(QLatin1Char('/'))
                             ? socketName
                             : QDir::tempPath() + QLatin1Char('/') + socketName;
    return QFile::encodeName(path).toStdString();
}

} // namespace

IntentClient::Outcome IntentClient::send(const launcher::CommandRequest& request, const QString& socketName,
                                         int replyTimeout) {
    if (socketName.isEmpty())
        return Outcome{Outcome::Kind::noHost, {}};
    const Exchange exchange =
        launcher::IntentSocket::exchange(socketPath(socketName), request.encoded(), replyTimeout);
    switch (exchange.outcome) {
    case Exchange::Outcome::noHost:
        if (exchange.foreignListener)
            qCWarning(AppLogger::intents, "The intent socket %s is held by another user; not used",
                      qUtf8Printable(socketName));
        return Outcome{Outcome::Kind::noHost, {}};
    case Exchange::Outcome::lost:
        return Outcome{Outcome::Kind::lost, {}};
    case Exchange::Outcome::refused:
        return Outcome{Outcome::Kind::refused, {}};
    case Exchange::Outcome::answered:
        break;
    }
    const std::optional<launcher::CommandReply> reply = launcher::CommandReply::decode(exchange.reply);
    if (!reply)
        return Outcome{Outcome::Kind::lost, {}};
    return Outcome{Outcome::Kind::answered, *reply};
}

} // namespace quorva
