/*
 * Queues network jobs on TaskQueue and passes their signals on as its own. Jobs are wired before
 * they are handed to the base queue, so nothing they report once queued is missed. The aborted
 * signal is how the worker tells them to stop.
 */
#include "network-worker.h"

#include "http/client.h"

namespace qzsync {

NetworkWorker::NetworkWorker(http::Client *client, int maxConcurrentJobs) : m_client(client)
{
    setMaxConcurrent(maxConcurrentJobs);
    if (m_client)
        connect(m_client, &http::Client::hostDelayChanged, this,
                &NetworkWorker::onHostDelayChanged);
}

NetworkWorker::~NetworkWorker()
{
    // Emitted here because QObject's destructor drops the connections; jobs still alive are told
    // to abort first.
    Q_EMIT aborted();
}

void NetworkWorker::enqueue(std::shared_ptr<Task> task)
{
    if (auto *job = qobject_cast<NetworkJob *>(task.get())) {
        PESTD_ASSERT(job->jobId(), "job->jobId()");
        connect(job, &NetworkJob::progress, this, &NetworkWorker::pathProgress);
        connect(job, &NetworkJob::rateLimited, this, &NetworkWorker::rateLimited);
        connect(this, &NetworkWorker::aborted, job, &NetworkJob::abort);
        // A schema upload moves no bytes of its own: its blob uploads are scheduled instead.
        if (!job->inherits("qzsync::UploadSchemaJob"))
            Q_EMIT jobScheduled(job->path(), job->hash(), job->bytesTotal());
    }
    TaskQueue::enqueue(std::move(task));
}

void NetworkWorker::enqueueJob(std::shared_ptr<NetworkJob> job)
{
    // Wires abort alone: progress and rateLimited are not passed on for this job, and jobScheduled
    // is not emitted.
    connect(this, &NetworkWorker::aborted, job.get(), &NetworkJob::abort);
    PESTD_ASSERT(job->jobId(), "job->jobId()");
    TaskQueue::enqueue(std::move(job));
}

bool NetworkWorker::hasActiveJobs() const
{
    for (const auto &task : runningTasks()) {
        const auto *job = qobject_cast<const NetworkJob *>(task.get());
        // A task that is no NetworkJob cannot be asked whether it was aborted, so it counts as
        // active.
        if (!job || !job->isAborted())
            return true;
    }
    return false;
}

void NetworkWorker::onHostDelayChanged(const QString &, std::chrono::steady_clock::time_point end)
{
    // A default time point means that no delay is in force, so it is reported as false.
    Q_EMIT rateLimited(end != std::chrono::steady_clock::time_point());
}

} // namespace qzsync
