/*
 * Holds the transfers that outlive their batch and passes on what they deliver. Each job is owned
 * here until it ends; its result is recorded and told to the current RunContent if there is one,
 * and tell repeats the records to a later one. A job leaves the list through the event loop, and
 * the last one to leave triggers the callback of whenAllEnded.
 */
#include "carried-transfers.h"

#include "run-content.h"
#include "sync-log.h"
#include "sync_core/job/download-blob-job.h"
#include "sync_core/job/network-job.h"

#include <algorithm>

namespace qzsync {

CarriedTransfers::CarriedTransfers(std::function<std::shared_ptr<RunContent>()> content)
    : m_content(std::move(content))
{ }

CarriedTransfers::~CarriedTransfers()
{
    abortAll();
}

void CarriedTransfers::carry(std::shared_ptr<NetworkJob> job)
{
    // The handlers capture the bare pointer, since a shared one held by the job's own connection
    // would keep the job alive for good. m_jobs keeps it valid until drop erases it.
    const NetworkJob *raw = job.get();
    LOG_INFO(lcSynchronizer, "The upload of {} goes on after its batch", raw->path());
    connect(raw, &Task::finished, this, [this, raw] {
        // An aborted job ends as well, having sent nothing whole.
        if (!raw->isAborted()) {
            // Recorded even when no RunContent exists now, so that tell can pass it on later.
            m_delivered.insert(raw->hash());
            if (const std::shared_ptr<RunContent> content = m_content())
                content->noteUploaded(raw->hash());
        }
        drop(raw);
    });
    connect(raw, &Task::failed, this, [this, raw] { drop(raw); });
    m_jobs.push_back(std::move(job));
}

void CarriedTransfers::carryDownload(std::shared_ptr<DownloadBlobJob> job)
{
    const DownloadBlobJob *raw = job.get();
    LOG_INFO(lcSynchronizer, "The download of {} goes on after its batch", raw->path());
    // The reference is used until the claim is stored, so nothing called in between may add to
    // m_fetching.
    Fetch &fetch = m_fetching[raw->hash()];
    fetch.file = raw->destination();
    // The sync's later batches wait for it.
    if (const std::shared_ptr<RunContent> content = m_content()) {
        content->claimForCarried(raw->hash());
        // Held weakly: the claim must be released in the content that took it, even if m_content
        // gives another by then, without keeping that one alive.
        fetch.claimedIn = content;
    }
    connect(raw, &Task::finished, this, [this, raw] {
        // An aborted job removed what it had written.
        endFetch(raw->hash(), !raw->isAborted());
        drop(raw);
    });
    connect(raw, &Task::failed, this, [this, raw] {
        endFetch(raw->hash(), false);
        drop(raw);
    });
    m_jobs.push_back(std::move(job));
}

void CarriedTransfers::endFetch(const QByteArray &hexName, bool fetched)
{
    const Fetch fetch = m_fetching.take(hexName);
    if (fetched) {
        // The file is noted before the claim is released below, so a waiter that wakes finds it.
        m_fetched.insert(hexName, fetch.file);
        if (const std::shared_ptr<RunContent> content = m_content())
            content->noteFile(hexName, fetch.file);
    }
    // Its waiters copy the file now, or fetch the blob themselves.
    if (const std::shared_ptr<RunContent> claimed = fetch.claimedIn.lock())
        claimed->release(hexName, false);
}

bool CarriedTransfers::keeps(const QString &path) const
{
    return std::any_of(m_fetching.cbegin(), m_fetching.cend(),
                       [&path](const Fetch &fetch) { return fetch.file == path; })
        || std::find(m_fetched.cbegin(), m_fetched.cend(), path) != m_fetched.cend();
}

void CarriedTransfers::abortAll()
{
    // Dropped first, so that stopping the jobs is not reported as their regular end.
    m_whenAllEnded = {};
    m_ended.clear();
    const QHash<QByteArray, Fetch> fetching = std::exchange(m_fetching, {});
    for (auto fetch = fetching.cbegin(); fetch != fetching.cend(); ++fetch) {
        if (const std::shared_ptr<RunContent> claimed = fetch->claimedIn.lock())
            claimed->release(fetch.key(), false);
    }
    for (const std::shared_ptr<NetworkJob> &job : std::exchange(m_jobs, {})) {
        // Disconnected before the abort, because an aborted job still emits its end and would come
        // back into the handlers.
        QObject::disconnect(job.get(), nullptr, this, nullptr);
        job->abort();
    }
}

void CarriedTransfers::whenAllEnded(std::function<void(std::vector<entry::Id>)> ended)
{
    m_whenAllEnded = std::move(ended);
    // Queued, so the callback never runs inside this call, even when no job is left.
    QMetaObject::invokeMethod(this, &CarriedTransfers::maybeAllEnded, Qt::QueuedConnection);
}

void CarriedTransfers::maybeAllEnded()
{
    // Checked on arrival: a job may have been carried since the call was posted, or an earlier
    // call may have used up the callback.
    if (!m_jobs.empty() || !m_whenAllEnded)
        return;
    // Emptied before it is called, so it runs once and may itself register the next one. Failed
    // jobs are in the list too, and an entry with two jobs appears twice.
    std::exchange(m_whenAllEnded, {})(std::exchange(m_ended, {}));
}

void CarriedTransfers::tell(const std::shared_ptr<RunContent> &content)
{
    for (const QByteArray &hash : m_delivered)
        content->noteUploaded(hash);
    for (auto fetched = m_fetched.cbegin(); fetched != m_fetched.cend(); ++fetched)
        content->noteFile(fetched.key(), fetched.value());
    for (auto fetch = m_fetching.begin(); fetch != m_fetching.end(); ++fetch) {
        content->claimForCarried(fetch.key());
        fetch->claimedIn = content;
    }
}

void CarriedTransfers::drop(const NetworkJob *job)
{
    // From the event loop: the job is still emitting its end.
    QMetaObject::invokeMethod(
        this,
        [this, job] {
            // The pointer is only compared here, as abortAll may have let the job go in the
            // meantime.
            const auto held = std::find_if(m_jobs.begin(), m_jobs.end(),
                                           [job](const auto &held) { return held.get() == job; });
            if (held == m_jobs.end())
                return;
            // Read before the erase, which may destroy the job.
            m_ended.push_back(job->path().entryId());
            m_jobs.erase(held);
            maybeAllEnded();
        },
        Qt::QueuedConnection);
}

} // namespace qzsync
