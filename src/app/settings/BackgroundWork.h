#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

#include "shared/tracking/ServiceError.h"

namespace quorva {

// Runs `work` on the shared thread pool, so reading and parsing a large file never holds up the
// window. Whatever the work throws reaches the future as a ServiceError.
template <typename Work>
auto runInBackground(Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(ServiceError::fromException(std::current_exception()));
        }
        promise->finish();
    });
    return future;
}

} // namespace quorva
