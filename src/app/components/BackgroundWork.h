#pragma once

#include <QThreadPool>

#include <functional>

#include "shared/tracking/ExecutorCalls.h"

namespace quorva {

// Runs `work` on the shared thread pool, so reading and parsing a large file never holds up the
// window. Whatever the work throws reaches the future as a ServiceError.
template <typename Work> auto runInBackground(Work work) -> QFuture<std::invoke_result_t<Work&>> {
    return runThrough([](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); },
                      std::move(work));
}

} // namespace quorva
