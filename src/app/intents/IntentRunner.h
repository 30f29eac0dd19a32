#pragma once

#include "launcher/CommandRequest.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace quorva {

// Performs a request's intent in this process: the result text (empty for widget actions), or the
// intent's error thrown unchanged.
class IntentRunner {
public:
    static QCoro::Task<QString> run(launcher::CommandRequest request);
    // The error's message, whatever was thrown.
    static QString messageOf(const std::exception_ptr& error);
    // Whether the failure is a change made and kept, which the data folder had no room for yet.
    static bool isKept(const std::exception_ptr& error);

    IntentRunner() = delete;
};

} // namespace quorva
