#pragma once

// The worker's first-in, first-out queue of jobs, the job its thread runs now, and the fences
// through which a caller waits until every job queued before it has run.
//
// A Job is a plain value with `type`, `id` (0 until queued), `page` and `pageId`. Ids count
// from 1; a job queued with an id of its own keeps it. Any thread may queue, remove and
// abort; one thread takes and finishes. The fence mutex nests outside the queue mutex.

#include "../page/page-log.h"

#include "scene/render/interrupter.h"

#include "shared/log.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

template<typename Job>
class JobQueue
{
public:
    using Type = decltype(Job::type);
    // Told the queue's new length whenever it changes, under the queue mutex.
    using SizeListener = std::function<void(int)>;

    JobQueue(Type fenceType, SizeListener sizeChanged)
        : m_fenceType(fenceType), m_sizeChanged(std::move(sizeChanged))
    { }

    quint64 enqueue(Job job)
    {
        std::lock_guard lock(m_mutex);
        if (job.id == 0)
            job.id = m_nextId++;
        const quint64 id = job.id;
        m_queue.push_back(std::move(job));
        publishSize();
        m_condition.notify_all();
        return id;
    }

    // The queued jobs of the type for the page, by index or id; every one of the type when
    // neither is given.
    void removePending(Type type, int page, const QString &pageId)
    {
        std::lock_guard lock(m_mutex);
        m_queue.remove_if([&](const Job &job) {
            if (job.type != type)
                return false;
            if (job.page == page && (pageId.isEmpty() || pageId == job.pageId))
                return true;
            return page == -1 && pageId.isEmpty();
        });
        publishSize();
    }

    // A queued job goes without running; the running one is told through its interrupter.
    void abort(quint64 id)
    {
        std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                        [id](const Job &job) { return job.id == id; });
        if (found != m_queue.end()) {
            LOG_DEBUG(lcDocWorker, "Job {} aborted before start.", id);
            m_queue.erase(found);
            publishSize();
        } else if (m_currentId == id && id != 0 && m_currentInterrupter) {
            LOG_DEBUG(lcDocWorker, "Job {} aborted while running.", id);
            m_currentInterrupter->interrupt();
        }
    }

    // The next job, which becomes the current one. An empty queue waits once for a job or
    // a wake (beforeSleep is told first) unless shutdown is already interrupted; empty
    // again after the wait, it gives nothing.
    std::optional<Job> take(const Interrupter &shutdown, const std::function<void()> &beforeSleep)
    {
        std::unique_lock lock(m_mutex);
        m_currentId = 0;
        m_currentType.reset();
        m_currentInterrupter.reset();
        if (m_queue.empty() && !shutdown.isInterrupted()) {
            if (beforeSleep)
                beforeSleep();
            m_condition.wait(lock);
        }
        if (m_queue.empty())
            return std::nullopt;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        publishSize();
        m_currentId = job.id;
        m_currentType = job.type;
        m_currentInterrupter = std::make_shared<Interrupter>(QStringLiteral("Job_%1").arg(job.id));
        return job;
    }

    void finish(quint64 id)
    {
        std::lock_guard lock(m_mutex);
        if (m_currentId == id) {
            m_currentId = 0;
            m_currentType.reset();
        }
    }

    // Ends the wait of take().
    void wake()
    {
        std::lock_guard lock(m_mutex);
        m_condition.notify_all();
    }

    quint64 currentId() const
    {
        std::lock_guard lock(m_mutex);
        return m_currentId;
    }

    std::shared_ptr<Interrupter> currentInterrupter() const
    {
        std::lock_guard lock(m_mutex);
        return m_currentInterrupter;
    }

    qsizetype size() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<qsizetype>(m_queue.size());
    }

    // The length last told, without the mutex.
    int publishedSize() const { return static_cast<int>(m_publishedSize.load()); }

    bool frontIs(Type type) const
    {
        std::lock_guard lock(m_mutex);
        return !m_queue.empty() && m_queue.front().type == type;
    }

    bool queues(Type type) const
    {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_queue.begin(), m_queue.end(),
                           [type](const Job &job) { return job.type == type; });
    }

    // Whether a job of the type waits or runs.
    bool queuesOrRuns(Type type) const
    {
        std::lock_guard lock(m_mutex);
        return m_currentType == type
            || std::any_of(m_queue.begin(), m_queue.end(),
                           [type](const Job &job) { return job.type == type; });
    }

    // The page ids of the queued jobs of the type appended to ids, each once.
    QStringList withQueuedPageIds(Type type, QStringList ids) const
    {
        std::lock_guard lock(m_mutex);
        for (const Job &job : m_queue) {
            if (job.type == type && !job.pageId.isEmpty() && !ids.contains(job.pageId))
                ids.append(job.pageId);
        }
        return ids;
    }

    // Queues a fence and waits until the taking thread has passed it.
    void waitForFence()
    {
        std::unique_lock lock(m_fenceMutex);
        const int target = m_fencesPassed + 1;
        Job job;
        job.type = m_fenceType;
        enqueue(std::move(job));
        m_fenceCondition.wait(lock, [&] { return m_fencesPassed >= target; });
    }

    // The taking thread has reached a fence job.
    void passFence()
    {
        std::lock_guard lock(m_fenceMutex);
        ++m_fencesPassed;
        m_fenceCondition.notify_all();
    }

private:
    // Under the queue mutex.
    void publishSize()
    {
        const auto count = static_cast<qint64>(m_queue.size());
        if (m_publishedSize.exchange(count) != count && m_sizeChanged)
            m_sizeChanged(static_cast<int>(count));
    }

    const Type m_fenceType;
    const SizeListener m_sizeChanged;

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::list<Job> m_queue;
    quint64 m_nextId = 1;
    quint64 m_currentId = 0;
    std::optional<Type> m_currentType;
    std::shared_ptr<Interrupter> m_currentInterrupter;
    std::atomic<qint64> m_publishedSize {0};

    std::mutex m_fenceMutex;
    std::condition_variable m_fenceCondition;
    int m_fencesPassed = 0;
};
