/*
 * Holds uploads that outlive their batch and passes on what became of them. A job that finishes
 * without being aborted puts its hash in the delivered set, which tell replays to a later content,
 * and informs the running sync's content at once. Finished and failed jobs alike are then dropped
 * through the event loop, and the drop that empties the list fires the callback set by
 * whenAllEnded.
 */
#include "carried-uploads.h"

#include "run-content.h"
#include "sync-log.h"
#include "sync_core/job/network-job.h"

#include <algorithm>

namespace qzsync {

CarriedUploads::CarriedUploads(std::function<std::shared_ptr<RunContent>()> content)
    : m_content(std::move(content))
{ }

CarriedUploads::~CarriedUploads()
{
    abortAll();
}

void CarriedUploads::carry(std::shared_ptr<NetworkJob> job)
{
    const NetworkJob *raw = job.get();
    LOG_INFO(lcSynchronizer, "The upload of {} goes on after its batch", raw->path());
    // The lambda holds a plain pointer: a shared one, stored in the job's own connection, would
    // keep the job alive.
    connect(raw, &Task::finished, this, [this, raw] {
        // An aborted job ends as well, having sent nothing whole.
        if (!raw->isAborted()) {
            m_delivered.insert(raw->hash());
            if (const std::shared_ptr<RunContent> content = m_content())
                content->noteUploaded(raw->hash());
        }
        drop(raw);
    });
    connect(raw, &Task::failed, this, [this, raw] { drop(raw); });
    m_jobs.push_back(std::move(job));
}

void CarriedUploads::abortAll()
{
    m_whenAllEnded = {};
    m_ended.clear();
    // The list is emptied first, so a drop still queued finds no job and returns without touching
    // its pointer.
    for (const std::shared_ptr<NetworkJob> &job : std::exchange(m_jobs, {})) {
        QObject::disconnect(job.get(), nullptr, this, nullptr);
        job->abort();
    }
}

void CarriedUploads::whenAllEnded(std::function<void(std::vector<entry::Id>)> ended)
{
    m_whenAllEnded = std::move(ended);
    QMetaObject::invokeMethod(this, &CarriedUploads::maybeAllEnded, Qt::QueuedConnection);
}

void CarriedUploads::maybeAllEnded()
{
    if (!m_jobs.empty() || !m_whenAllEnded)
        return;
    // Both members are emptied before the call, so the callback can register a new one without
    // losing it.
    std::exchange(m_whenAllEnded, {})(std::exchange(m_ended, {}));
}

void CarriedUploads::tell(RunContent &content) const
{
    for (const QByteArray &hash : m_delivered)
        content.noteUploaded(hash);
}

void CarriedUploads::drop(const NetworkJob *job)
{
    // From the event loop: the job is still emitting its end.
    QMetaObject::invokeMethod(
        this,
        [this, job] {
            const auto held = std::find_if(m_jobs.begin(), m_jobs.end(),
                                           [job](const auto &held) { return held.get() == job; });
            if (held == m_jobs.end())
                return;
            // The id is read before the erase, which may free the job.
            m_ended.push_back(job->path().entryId());
            m_jobs.erase(held);
            maybeAllEnded();
        },
        Qt::QueuedConnection);
}

} // namespace qzsync
