#pragma once

// Runs one import as a job on a thread pool and gives back its future. The job is at once
// its result's future interface and the runnable the pool runs, and it is registered with
// the process's ExecutorRegistry for as long as it exists, so that the application's end
// cancels it and waits for it.
//
// A cancel is seen only before the function starts and once it has returned: an import that
// has begun runs to its end, so that nothing it wrote is left half done; its result is then
// dropped.

#include "library/executorregistry.h"

#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

#include <utility>

namespace pefm::libs::library {

template<typename T, typename F>
class Executor
{
public:
    class Runner : public QFutureInterface<T>, public QRunnable
    {
    public:
        explicit Runner(F function) : m_function(std::move(function))
        {
            ExecutorRegistry::instance().add(this);
        }
        // Runs on whichever thread deletes the runnable: the pool thread after run, or the
        // thread that waited for it when the wait ran it there.
        ~Runner() override { ExecutorRegistry::instance().remove(this); }
        Runner(const Runner &) = delete;
        Runner &operator=(const Runner &) = delete;

        void run() override
        {
            if (!this->isCanceled()) {
                T value = m_function();
                if (!this->isCanceled())
                    this->reportAndMoveResult(std::move(value));
            }
            this->reportFinished();
        }

    private:
        F m_function;
    };

    static QFuture<T> run(F function, int priority,
                          QThreadPool *pool = QThreadPool::globalInstance())
    {
        auto *runner = new Runner(std::move(function));
        // A wait for a job the pool has not started yet runs it on the waiting thread.
        runner->setThreadPool(pool);
        runner->setRunnable(runner);
        runner->reportStarted();
        QFuture<T> future = runner->future();
        pool->start(runner, priority);
        return future;
    }
};

} // namespace pefm::libs::library
