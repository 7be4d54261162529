#include "sync_core/network-worker.h"

#include "sync-log.h"

#include "sync_core/job/download-blob-job.h"
#include "sync_core/job/upload-blob-job.h"

#include "http/client.h"

#include <algorithm>

namespace qzsync {

namespace {

// Longer than a document's file of some megabytes takes over an ordinary link.
constexpr std::chrono::seconds kSlowTransfer {15};

} // namespace

NetworkWorker::NetworkWorker(http::Client *client, int maxConcurrentJobs) : m_client(client)
{
    setMaxConcurrent(maxConcurrentJobs);
    m_slowCheck.setInterval(std::chrono::seconds(1));
    connect(&m_slowCheck, &QTimer::timeout, this, &NetworkWorker::checkSlowTransfers);
    if (m_client) {
        connect(m_client, &http::Client::hostDelayChanged, this,
                &NetworkWorker::onHostDelayChanged);
        // A pause after a 503 or a failed connection slows the engine as well, but the cloud
        // then does not throttle: it fails.
        connect(m_client, &http::Client::hostThrottledChanged, this,
                [this](const QString &, bool throttled) { Q_EMIT cloudThrottled(throttled); });
        connect(m_client, &http::Client::hostStorageFullChanged, this,
                [this](const QString &, bool full) {
                    m_storageFull = full;
                    tellStorageFull();
                });
    }
}

NetworkWorker::~NetworkWorker()
{
    // Queued jobs go without a word: ending them now would tell whoever waits for them of a
    // batch that is over.
    clearPending();
    Q_EMIT aborted();
}

void NetworkWorker::letGoOnAbort(NetworkJob &job)
{
    connect(this, &NetworkWorker::aborted, &job, &NetworkJob::abort);
    // Started, an aborted job ends at once; left queued behind a paused host or a job that
    // holds the only place, it would keep the batch's next step from starting with the queue
    // empty. It ends as a started one does.
    connect(&job, &NetworkJob::aborted, this, [this, &job] {
        if (const std::shared_ptr<Task> task = takePending(job)) {
            LOG_DEBUG(lcSynchronizer, " -> {} leaves the queue aborted: {}", job.name(),
                      job.path());
            task->finish();
        }
    });
}

void NetworkWorker::wire(NetworkJob &job)
{
    PESTD_ASSERT(job.jobId(), "job->jobId()");
    connect(&job, &NetworkJob::progress, this, &NetworkWorker::pathProgress);
    connect(&job, &NetworkJob::progress, this, [this, &job] { noteTransferMoving(job); });
    connect(&job, &NetworkJob::rateLimited, this, &NetworkWorker::rateLimited);
    connect(&job, &NetworkJob::rateLimited, this, &NetworkWorker::cloudThrottled);
    letGoOnAbort(job);
    // A schema upload moves no bytes of its own: its blob uploads are scheduled instead.
    if (!job.inherits("qzsync::UploadSchemaJob"))
        Q_EMIT jobScheduled(job.path(), job.hash(), job.bytesTotal());
}

void NetworkWorker::enqueue(std::shared_ptr<Task> task)
{
    if (auto *job = qobject_cast<NetworkJob *>(task.get()))
        wire(*job);
    TaskQueue::enqueue(std::move(task));
}

void NetworkWorker::enqueueFirst(std::shared_ptr<NetworkJob> job)
{
    wire(*job);
    enqueueAhead({std::move(job)});
}

void NetworkWorker::runChildren(const NetworkJob &parent,
                                const std::vector<std::shared_ptr<NetworkJob>> &children)
{
    const auto running = runningTasks();
    PESTD_ASSERT(std::any_of(running.begin(), running.end(),
                             [&parent](const auto &task) { return task.get() == &parent; }),
                 "a waiting parent runs in the worker");
    m_waitingParents.insert(&parent);
    std::vector<std::shared_ptr<Task>> tasks;
    for (const auto &child : children) {
        wire(*child);
        tasks.push_back(child);
    }
    enqueueAhead(tasks);
}

void NetworkWorker::cleanupTask(std::shared_ptr<Task> task)
{
    // Before the base starts what the freed place allows.
    m_waitingParents.erase(task.get());
    if (m_transferStarts.erase(task.get()) > 0)
        checkSlowTransfers();
    if (const auto *job = qobject_cast<const NetworkJob *>(task.get()))
        Q_EMIT transferEnded(job->path(), job->hash());
    TaskQueue::cleanupTask(std::move(task));
}

void NetworkWorker::execute(std::shared_ptr<Task> task)
{
    // Before the start, which may end the job at once.
    if (qobject_cast<const DownloadBlobJob *>(task.get())
        || qobject_cast<const UploadBlobJob *>(task.get()))
        noteTransferMoving(*task);
    TaskQueue::execute(std::move(task));
}

qsizetype NetworkWorker::occupiedPlaces() const
{
    return runningCount() - static_cast<qsizetype>(m_waitingParents.size());
}

void NetworkWorker::enqueueJob(std::shared_ptr<NetworkJob> job)
{
    letGoOnAbort(*job);
    PESTD_ASSERT(job->jobId(), "job->jobId()");
    TaskQueue::enqueue(std::move(job));
}

bool NetworkWorker::hasActiveJobs() const
{
    for (const auto &task : runningTasks()) {
        const auto *job = qobject_cast<const NetworkJob *>(task.get());
        if (!job || !job->isAborted())
            return true;
    }
    return false;
}

std::optional<std::chrono::steady_clock::duration> NetworkWorker::underWayFor(const Task &job) const
{
    const auto found = m_transferStarts.find(&job);
    if (found == m_transferStarts.end())
        return std::nullopt;
    return std::chrono::steady_clock::now() - found->second;
}

void NetworkWorker::handOverTransfer(const std::shared_ptr<NetworkJob> &job)
{
    QObject::disconnect(this, nullptr, job.get(), nullptr);
    m_waitingParents.erase(job.get());
    m_transferStarts.erase(job.get());
    handOver(job);
    checkSlowTransfers();
    startPending();
}

void NetworkWorker::onHostDelayChanged(const QString &, std::chrono::steady_clock::time_point end)
{
    m_pauseEnd = end;
    // A transfer that the cloud holds back is throttled, not slow: its time counts from the
    // pause's end.
    for (auto &[task, start] : m_transferStarts)
        start = std::max(start, end);
    Q_EMIT rateLimited(end != std::chrono::steady_clock::time_point());
    if (m_storageFull)
        tellStorageFull();
}

void NetworkWorker::noteTransferMoving(const Task &job)
{
    if (!m_transferStarts.emplace(&job, std::chrono::steady_clock::now()).second)
        return;
    if (!m_slowCheck.isActive())
        m_slowCheck.start();
}

void NetworkWorker::checkSlowTransfers()
{
    const auto now = std::chrono::steady_clock::now();
    const bool slow
        = std::any_of(m_transferStarts.begin(), m_transferStarts.end(),
                      [&](const auto &entry) { return now - entry.second >= kSlowTransfer; });
    if (m_transferStarts.empty())
        m_slowCheck.stop();
    if (slow == m_slow)
        return;
    m_slow = slow;
    if (slow)
        LOG_INFO(lcSynchronizer, "A transfer has been under way for {}: the link is slow",
                 kSlowTransfer);
    Q_EMIT slowTransfer(slow);
}

void NetworkWorker::tellStorageFull()
{
    // The request layer reads the machine's steady clock; the wait crosses to the window,
    // perhaps in another process, as a span.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_pauseEnd - std::chrono::steady_clock::now());
    Q_EMIT cloudStorageFull(m_storageFull, std::max<qint64>(left.count(), 0));
}

} // namespace qzsync
