#include "SingleInstance.h"

#include "app/intents/WidgetIntentHost.h"

#include <QElapsedTimer>
#include <QLocalSocket>

namespace quorva {

bool raiseRunningInstance(const QString& socketName, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(WidgetIntentHost::showMainWindowRequest + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!socket.canReadLine() && elapsed.elapsed() < timeoutMs) {
        if (!socket.waitForReadyRead(static_cast<int>(timeoutMs - elapsed.elapsed())))
            break;
    }
    // Whatever the answer, or none in time (a busy instance), an instance is running: starting a
    // second one on the same folder would be worse than a window that comes up late.
    return true;
}

} // namespace quorva
