#pragma once

// The import jobs that exist, so that none is left running while the application object is
// torn down: when it is destroyed, each job still registered is asked to cancel and waited
// for, one after another. A job (a future interface that the thread pool runs) adds itself
// when it is built and removes itself when it is destroyed, on whichever thread that is.
//
// The set is guarded: jobs come and go on pool threads while the shutdown walks it.

#include <QFutureInterfaceBase>
#include <QSet>

#include <mutex>

namespace pefm::libs::library {

class ExecutorRegistry
{
public:
    ExecutorRegistry();
    ~ExecutorRegistry();
    ExecutorRegistry(const ExecutorRegistry &) = delete;
    ExecutorRegistry &operator=(const ExecutorRegistry &) = delete;

    // The process's registry, whose shutdown runs when the application object goes.
    static ExecutorRegistry &instance();

    void add(QFutureInterfaceBase *job);
    void remove(QFutureInterfaceBase *job);
    bool contains(QFutureInterfaceBase *job) const;
    qsizetype size() const;

    // Cancels and waits for each registered job in turn, then empties the set.
    void cancelAndWaitAll();

private:
    mutable std::mutex m_mutex;
    QSet<QFutureInterfaceBase *> m_jobs;
};

} // namespace pefm::libs::library
