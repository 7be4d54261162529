#pragma once

#include "shared/tasktracker.h"

#include <QMetaObject>

#include <deque>
#include <memory>
#include <vector>

// A tracker that starts queued tasks in arrival order, at most maxConcurrent at a time
// (1 unless changed, so tasks run strictly one after another).
class TaskQueue : public TaskTracker
{
    Q_OBJECT

public:
    explicit TaskQueue(QObject *parent = nullptr);
    ~TaskQueue() override;

    // Empties the queue and forgets the running tasks; starts nothing.
    void cleanupAll() override;
    // Also takes the task out of the queue when it ended before it was started, then
    // starts what the limit allows.
    void cleanupTask(std::shared_ptr<Task> task) override;

    // Queues a task and starts what the limit allows.
    virtual void enqueue(std::shared_ptr<Task> task);
    // Queues the tasks, in their order, ahead of every waiting task, then starts what the
    // limit allows.
    void enqueueAhead(const std::vector<std::shared_ptr<Task>> &tasks);

    // Drops every queued task, detached from all its subscriptions; running tasks go on.
    void clearPending();

    // Starts queued tasks while fewer than maxConcurrent run.
    void startPending();

    // Queued and not started yet, first in first.
    std::vector<std::shared_ptr<Task>> pendingTasks() const
    {
        std::vector<std::shared_ptr<Task>> tasks;
        for (const Pending &pending : m_pending)
            tasks.push_back(pending.task);
        return tasks;
    }

    int maxConcurrent() const { return m_maxConcurrent; }
    // Takes effect at the next enqueue or clean-up; starts nothing by itself.
    void setMaxConcurrent(int maxConcurrent) { m_maxConcurrent = maxConcurrent; }

protected:
    // The running tasks that take a place against the limit. A subclass may leave out tasks
    // that only wait for others of the queue, which could not start otherwise.
    virtual qsizetype occupiedPlaces() const { return runningCount(); }
    // Takes a queued task out of the queue without starting it, detached from the queue's own
    // receivers only; null when it is not queued.
    std::shared_ptr<Task> takePending(const Task &task);

private:
    struct Pending
    {
        std::shared_ptr<Task> task;
        // The queue's own receivers, which let a task that ends while queued leave the queue.
        QMetaObject::Connection onFailed;
        QMetaObject::Connection onFinished;
    };

    Pending makePending(std::shared_ptr<Task> task);

    int m_maxConcurrent = 1;
    std::deque<Pending> m_pending;
};
