#pragma once

// The queue of one sync batch's network jobs: first in, first out, a bounded number running
// at once. It hands every job a batch-unique id, relays the jobs' progress and rate limits,
// says when a transfer was queued, and aborts every job it wired with one signal.

#include "sync_core/document-progress.h"
#include "sync_core/job/network-job.h"

#include "entryfile/path.h"
#include "shared/taskqueue.h"

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace http {
class Client;
}

namespace qzsync {

class NetworkWorker : public TaskQueue
{
    Q_OBJECT
public:
    NetworkWorker(http::Client *client, int maxConcurrentJobs);
    ~NetworkWorker() override;

    // The factory of every job type: a fresh id goes into the context, the job gets the
    // worker's client. The job is not queued.
    template<typename Job, typename... Args>
    std::shared_ptr<Job> makeJob(RequestContext context, Args &&...args)
    {
        context.jobId = ++m_jobCounter;
        return std::make_shared<Job>(m_client, std::move(context), std::forward<Args>(args)...);
    }

    // Wires a network job's progress, rate limits and abort to the worker, then queues it.
    void enqueue(std::shared_ptr<Task> task) override;
    // Wires a network job like enqueue, and queues it ahead of every waiting job.
    void enqueueFirst(std::shared_ptr<NetworkJob> job);
    // Only the abort wiring: for requests that report no transfer progress.
    void enqueueJob(std::shared_ptr<NetworkJob> job);
    // A running job that from now on only waits for jobs of its own (an entry session for
    // its uploads) gives its place up to them: it no longer counts against the limit, and
    // its children are queued ahead of every waiting job. A parent thus never waits for
    // children that cannot start, whatever the limit, 1 included.
    void runChildren(const NetworkJob &parent,
                     const std::vector<std::shared_ptr<NetworkJob>> &children);
    void cleanupTask(std::shared_ptr<Task> task) override;
    // A file's transfer counts as under way from its start, before its first byte: an answer
    // that the link holds back is as slow as one that trickles.
    void execute(std::shared_ptr<Task> task) override;

    // A running task that is not an aborted network job.
    bool hasActiveJobs() const;
    // How long a running file transfer has been under way (from its start, its last moved
    // byte or the cloud's last pause of it); none for a job that is not one.
    std::optional<std::chrono::steady_clock::duration> underWayFor(const Task &job) const;
    // A running transfer goes on for another owner, outside this batch: the worker forgets
    // it, no longer aborts it with the others and starts what its place allows.
    void handOverTransfer(const std::shared_ptr<NetworkJob> &job);
    http::Client *client() const { return m_client; }

Q_SIGNALS:
    void jobScheduled(entry::file::Path path, QByteArray hash, qint64 bytesTotal);
    // A job ended, done, failed or aborted: the progress of its transfer is over.
    void transferEnded(entry::file::Path path, QByteArray hash);
    void pathProgress(entry::file::Path path, QByteArray hash, qint64 bytes, qint64 bytesTotal,
                      qzsync::ProgressType direction);
    void aborted();
    // A pause of the cloud's host or a reply near its rate limit; the engine stays slow for a
    // while after the last one.
    void rateLimited(bool limited);
    // Whether the cloud holds this client back now: its host is paused for a 429, or its last
    // reply was near the rate limit. What a person is told as "throttled", which ends with
    // the pause.
    void cloudThrottled(bool throttled);
    // Whether the cloud's host is paused because the cloud has no room, and how long until
    // it is asked again.
    void cloudStorageFull(bool full, qint64 retryInMs);
    // Whether a transfer has been under way for longer than a file takes over a link of
    // ordinary speed: what a person is told while a large file goes over a slow one, so that
    // a run that takes long is not taken for one that fails.
    void slowTransfer(bool slow);

protected:
    qsizetype occupiedPlaces() const override;

private:
    void wire(NetworkJob &job);
    // The worker's abort reaches the job, and an aborted job leaves the queue at once.
    void letGoOnAbort(NetworkJob &job);
    void onHostDelayChanged(const QString &host, std::chrono::steady_clock::time_point end);
    void tellStorageFull();
    void noteTransferMoving(const Task &job);
    void checkSlowTransfers();

    http::Client *m_client;
    std::uint64_t m_jobCounter = 0;
    bool m_storageFull = false;
    std::chrono::steady_clock::time_point m_pauseEnd;
    // Running parents that wait for their children; a parent leaves when it ends.
    std::set<const Task *> m_waitingParents;
    // When each running transfer started, or first moved a byte, or the cloud's last pause of
    // it ended; it leaves when it ends.
    std::unordered_map<const Task *, std::chrono::steady_clock::time_point> m_transferStarts;
    QTimer m_slowCheck;
    bool m_slow = false;
};

} // namespace qzsync
