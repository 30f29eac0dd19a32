#include "app/intents/IntentClient.h"

#include "app/intents/LocalPeer.h"
#include "shared/utilities/Logger.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace quorva {

IntentClient::Outcome IntentClient::send(const IntentRequest& request, const QString& socketName,
                                         int replyTimeout) {
    if (socketName.isEmpty())
        return Outcome{Outcome::Kind::noHost, {}};
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(connectTimeoutMs))
        return Outcome{Outcome::Kind::noHost, {}};
    // Whoever listens there must be this user's own Quorva before it hears a word; anyone else's
    // listener is treated like none, so the command runs here.
    if (!LocalPeer::isOwnUser(socket.socketDescriptor())) {
        qCWarning(AppLogger::intents, "The intent socket %s is held by another user; not used",
                  qUtf8Printable(socketName));
        socket.abort();
        return Outcome{Outcome::Kind::noHost, {}};
    }

    socket.write(request.encoded());
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return Outcome{Outcome::Kind::lost, {}};

    QByteArray received;
    const QDeadlineTimer deadline(replyTimeout);
    while (!received.contains('\n')) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        received += socket.readAll();
        if (deadline.hasExpired())
            break;
    }
    received += socket.readAll();
    const qsizetype end = received.indexOf('\n');
    if (end < 0)
        return Outcome{Outcome::Kind::lost, {}};
    const std::optional<IntentReply> reply = IntentReply::decode(received.left(end));
    if (!reply)
        return Outcome{Outcome::Kind::lost, {}};
    return Outcome{Outcome::Kind::answered, *reply};
}

} // namespace quorva
