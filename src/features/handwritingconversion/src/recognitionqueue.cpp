/*
 * Runs recognition tasks strictly one after another. The head of the pending list is the task
 * under way; on success it moves to the completed list, which therefore keeps the order of
 * enqueueing.
 */
#include "handwritingconversion/recognitionqueue.h"

#include "handwritingconversion/recognitiontask.h"
#include "hwc-log.h"

#include "shared/log.h"

RecognitionQueue::RecognitionQueue() = default;

RecognitionQueue::~RecognitionQueue()
{
    m_completedTasks.clear();
    m_pendingTasks.clear();
}

void RecognitionQueue::enqueue(std::unique_ptr<RecognitionTask> task)
{
    m_pendingTasks.push_back(std::move(task));
}

void RecognitionQueue::start()
{
    if (!m_pendingTasks.empty())
        startFirst();
}

void RecognitionQueue::startFirst()
{
    RecognitionTask *task = m_pendingTasks.front().get();
    connect(task, &RecognitionTask::finished, this, [this, task] { onTaskFinished(*task); });
    // A failure moves nothing: the task stays at the head with its connections, so the listener
    // can simply start it again.
    connect(task, &RecognitionTask::failed, this, &RecognitionQueue::failed);
    task->start();
}

void RecognitionQueue::onTaskFinished(const RecognitionTask &)
{
    // The finishing task is always the head: one runs at a time.
    m_completedTasks.push_back(std::move(m_pendingTasks.front()));
    // The task now lives in the completed list; only an empty pointer is removed here.
    m_pendingTasks.erase(m_pendingTasks.begin());
    LOG_DEBUG(lcRecognizerQueue, "{} task left, {} finished", pendingCount(), completedCount());
    Q_EMIT subtaskFinished();
    if (!m_pendingTasks.empty())
        startFirst();
    else
        Q_EMIT finished();
}
