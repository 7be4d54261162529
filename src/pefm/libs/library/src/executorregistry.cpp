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
    std::unique_lock lock(m_mutex);
    if (!m_jobs.isEmpty())
        m_jobs.remove(job);
    if (std::this_thread::get_id() != m_walkingThread)
        m_walkStep.wait(lock, [&] { return m_current != job; });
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
    m_walkingThread = std::this_thread::get_id();
    const QList<QFutureInterfaceBase *> snapshot(m_jobs.cbegin(), m_jobs.cend());
    for (QFutureInterfaceBase *job : snapshot) {
        // A job still in the set has not begun its removal, so it is alive; marking it
        // current under the lock keeps it alive until the calls below are over. The lock
        // itself is not held while waiting: finished jobs must be able to leave meanwhile.
        if (!job || !m_jobs.contains(job))
            continue;
        m_current = job;
        lock.unlock();
        job->cancel();
        job->waitForFinished();
        lock.lock();
        m_current = nullptr;
        m_walkStep.notify_all();
    }
    m_jobs.clear();
    m_walkingThread = {};
}

} // namespace pefm::libs::library
