#pragma once

#include "launcher/CommandRequest.h"

#include <QString>

namespace quorva {

// Carries out a subcommand's request: through the running application when one listens on the
// socket, else here (shortcuts, on the data folder of the same user settings) or not at all
// (widget actions, which only act on a running application). Needs a QCoreApplication.
class IntentCommandRunner {
public:
    struct Result {
        int exitCode = 0;
        // Each ends in a line feed unless empty.
        QString standardOutput;
        QString standardError;
    };

    static inline const QString noHostNotice = QString::fromUtf8(launcher::noHostNotice);
    static inline const QString lostReplyMessage = QString::fromUtf8(launcher::lostReplyMessage);

    static Result execute(const launcher::CommandRequest& request, const QString& socketName);
    // Runs the request in this process, blocking in a local event loop until it is done. The
    // result and exit code stay those of the request; a warning line on standard error is added for
    // each data problem it worked around (an unreadable file, the chosen data folder missing).
    static Result executeHere(const launcher::CommandRequest& request);

    IntentCommandRunner() = delete;
};

} // namespace quorva
