#pragma once

#include <QString>

namespace quorva {

// Asks the application already running for this user (the one answering on the intent socket) to
// show its main window. True when one is listening; the caller then ends instead of starting again.
bool raiseRunningInstance(const QString& socketName, int timeoutMs = 2000);

} // namespace quorva
