#pragma once

#include "launcher/CommandRequest.h"

#include "shared/storage/AutomergeStorageService.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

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

    // Where the running application kept what its data folder refused, and why it could not, as of
    // its store's last operation; installed by the application while it answers commands.
    using KeptAsideReader = std::function<AutomergeStorageService::KeptAside()>;
    static void setKeptAsideReader(KeptAsideReader reader);
    struct Reply {
        QString text;
        bool kept = false;
    };
    // The answer to a request that failed. A change made but refused for want of room is kept, unless
    // the application could not keep it outside its data folder either: then it is held in its
    // memory alone, the answer says so, and the request failed.
    static Reply failureReply(const std::exception_ptr& error);

    IntentRunner() = delete;
};

} // namespace quorva
