#pragma once

#include "app/intents/WidgetIntentPerforming.h"

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalSocket;

namespace quorva {

// How shortcuts and widget actions reach the running application. The process-wide performer
// (shared()) is what widget actions call; the application installs one at start-up and never
// removes it. Other processes reach this one through the host object, which listens on a per-user
// local socket: each connection carries one request line and gets one reply line, and the request
// runs here, so the application state hears its notifications.
class WidgetIntentHost : public QObject {
    Q_OBJECT

public:
    // Longer requests are refused unread.
    static constexpr qint64 maxRequestBytes = 64 * 1024;
    // A client that sends no full request in this time is dropped.
    static constexpr int requestTimeoutMs = 10000;

    static std::shared_ptr<WidgetIntentPerforming> shared();
    static void setShared(std::shared_ptr<WidgetIntentPerforming> performer);

    // "quorva-intents" in a folder only the user can enter (LocalPeer::privateFolder); empty when
    // there is none, and then nothing listens.
    static QString defaultSocketName();

    explicit WidgetIntentHost(QString socketName = defaultSocketName(), QObject* parent = nullptr);
    ~WidgetIntentHost() override;

    // False when another process already answers on the socket, or it cannot be opened. A socket
    // file left behind by a process that ended is replaced.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    const QString& socketName() const { return m_socketName; }

    // The one request that is no intent: a second launch of the application asking this one to
    // show its main window instead of starting again.
    static const QByteArray showMainWindowRequest;

signals:
    void showMainWindowRequested();
    // After each reply has been handed to the socket; for tests and diagnostics.
    void requestAnswered();

private:
    void accept();
    void readRequest(QLocalSocket* socket);
    QCoro::Task<> answer(QPointer<QLocalSocket> socket, QByteArray line);
    void reply(QLocalSocket* socket, const QByteArray& line);

    QString m_socketName;
    QLocalServer m_server;
};

} // namespace quorva
