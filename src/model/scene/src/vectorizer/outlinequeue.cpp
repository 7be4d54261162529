/*
 * Runs one worker thread that traces batches first in, first out. Caller and worker share the
 * batch list, the results, the waiting count and the stop flag under one mutex, and one condition
 * variable announces both new and finished work.
 */
#include "vectorizer/outlinequeue.h"

#include <utility>

namespace scene::vectorizer {

// The thread is declared last, so the members it uses exist before it starts.
OutlineQueue::OutlineQueue(const OutlineOptions &options)
    : m_options(options), m_thread([this] { work(); })
{ }

OutlineQueue::~OutlineQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void OutlineQueue::push(RetiredClusters batch)
{
    if (batch.empty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_batches.push_back(std::move(batch));
        ++m_waiting;
    }
    m_changed.notify_all();
}

std::vector<TracedPaths> OutlineQueue::take(bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_changed.wait(lock, [this] { return m_waiting == 0; });
    return std::exchange(m_made, {});
}

void OutlineQueue::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_batches.empty(); });
        // Woken with nothing queued means stopping; batches still queued are made first.
        if (m_batches.empty())
            return;
        RetiredClusters batch = std::move(m_batches.front());
        m_batches.pop_front();
        // Tracing runs unlocked so that push is not held up.
        lock.unlock();
        TracedPaths paths;
        traceRetiredClusters(batch, m_options, paths);
        batch = {};
        lock.lock();
        m_made.push_back(std::move(paths));
        --m_waiting;
        m_changed.notify_all();
    }
}

} // namespace scene::vectorizer
