#pragma once

#include "shared/tracking/ServiceError.h"
#include "shared/utilities/SerialExecutor.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <type_traits>
#include <utility>

namespace quorva {

// Hands `work` to `post` (which runs the job it is given somewhere, once) and gives back its
// result. Whatever the work throws reaches the future as a ServiceError.
template <typename Post, typename Work>
auto runThrough(Post&& post, Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    std::forward<Post>(post)([promise, work = std::move(work)]() mutable {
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

// Runs `work` on the executor and hands back its result, as runThrough does.
template <typename Work>
auto runOn(SerialExecutor& executor, Work work) -> QFuture<std::invoke_result_t<Work&>> {
    return runThrough([&executor](SerialExecutor::Job job) { executor.post(std::move(job)); },
                      std::move(work));
}

// As runOn, for work that only reads: once the executor's waiting reads are abandoned, it does
// not run, and its future carries ServiceError::cancelled().
template <typename Work>
auto readOn(SerialExecutor& executor, Work work) -> QFuture<std::invoke_result_t<Work&>> {
    return runOn(executor, [&executor, work = std::move(work)]() mutable {
        if (executor.readsAbandoned())
            throw ServiceError::cancelled();
        return work();
    });
}

} // namespace quorva
