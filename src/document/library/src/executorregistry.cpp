#include "library/executorregistry.h"

#include <QCoreApplication>
#include <QList>

namespace pefm::libs::library {

namespace {

void cancelAndWaitAllAtShutdown()
{
    ExecutorRegistry::instance().cancelAndWaitAll();
}

// Created before main, so that the shutdown routine is in place before any job exists.
ExecutorRegistry processRegistry;

} // namespace

ExecutorRegistry::ExecutorRegistry()
{
    if (this == &processRegistry)
        qAddPostRoutine(cancelAndWaitAllAtShutdown);
}

ExecutorRegistry::~ExecutorRegistry() = default;

ExecutorRegistry &ExecutorRegistry::instance()
{
    return processRegistry;
}

void ExecutorRegistry::add(QFutureInterfaceBase *job)
{
    const std::scoped_lock lock(m_mutex);
    m_jobs.insert(job);
}

void ExecutorRegistry::remove(QFutureInterfaceBase *job)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_jobs.isEmpty())
        m_jobs.remove(job);
}

bool ExecutorRegistry::contains(QFutureInterfaceBase *job) const
{
    const std::scoped_lock lock(m_mutex);
    return m_jobs.contains(job);
}

qsizetype ExecutorRegistry::size() const
{
    const std::scoped_lock lock(m_mutex);
    return m_jobs.size();
}

void ExecutorRegistry::cancelAndWaitAll()
{
    std::unique_lock lock(m_mutex);
    const QList<QFutureInterfaceBase *> snapshot(m_jobs.cbegin(), m_jobs.cend());
    for (QFutureInterfaceBase *job : snapshot) {
        // A job still in the set is alive: its removal waits for this lock. The calls go to
        // a copy sharing its state, taken under the lock, since the job may be gone before
        // they return: the pool deletes it once it has run, and a wait for a job the pool has
        // not started runs it on this thread and deletes it there. The lock is not held
        // meanwhile: finished jobs must be able to leave.
        if (!job || !m_jobs.contains(job))
            continue;
        QFutureInterfaceBase future(*job);
        lock.unlock();
        future.cancel();
        future.waitForFinished();
        lock.lock();
    }
    m_jobs.clear();
}

} // namespace pefm::libs::library
