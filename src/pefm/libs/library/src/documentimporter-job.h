#pragma once

// Runs one import as a job on a thread pool and gives back its future. The job checks for a
// cancel only before it starts: an import that has begun runs to its end, so that nothing
// it wrote is left half done.

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace pefm::libs::library {

template<typename Function>
auto runImportJob(QThreadPool *pool, Function function) -> QFuture<std::invoke_result_t<Function>>
{
    using Result = std::invoke_result_t<Function>;
    // QThreadPool copies what it runs; the promise can only be moved.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool->start([promise, function = std::move(function)]() mutable {
        if (!promise->isCanceled())
            promise->addResult(function());
        promise->finish();
    });
    return future;
}

} // namespace pefm::libs::library
