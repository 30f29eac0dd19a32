#pragma once

#include "launcher/CommandRequest.h"
#include "launcher/IntentSocket.h"

#include <QString>

namespace quorva {

// The command line's side of the intent socket. Blocking; needs no event loop.
class IntentClient {
public:
    struct Outcome {
        enum class Kind {
            // The application answered; see reply.
            answered,
            // No application listens: the caller runs the intent itself, or does nothing.
            noHost,
            // The application took the request but gave no answer; it may or may not have acted.
            lost,
            // The application closed the connection before taking the request: it did nothing.
            refused,
        };
        Kind kind = Kind::noHost;
        launcher::CommandReply reply;
    };

    static constexpr int connectTimeoutMs = launcher::IntentSocket::connectTimeoutMs;
    static constexpr int replyTimeoutMs = launcher::IntentSocket::replyTimeoutMs;

    static Outcome send(const launcher::CommandRequest& request, const QString& socketName,
                        int replyTimeout = replyTimeoutMs);

    IntentClient() = delete;
};

} // namespace quorva
