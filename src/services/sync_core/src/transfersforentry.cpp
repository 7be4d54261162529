/*
 * Ties one document's jobs to a single aborted signal, so that abort() reaches the upload and the
 * downloads still connected without walking a list.
 */
#include "transfersforentry.h"

#include "sync-log.h"
#include "sync_core/node.h"

namespace qzsync {

TransfersForEntry::TransfersForEntry(const entry::Id &entryId) : m_entryId(entryId) { }

void TransfersForEntry::storeUploadJob(const std::shared_ptr<NetworkJob> &job)
{
    // A new upload job has to wait until clearUploadJob() or abort() has emptied the place.
    PESTD_ASSERT(!m_uploadJob, "!m_uploadJob");
    m_uploadJob = job;
}

void TransfersForEntry::setUploadJob(const std::shared_ptr<NetworkJob> &job)
{
    storeUploadJob(job);
    connect(this, &TransfersForEntry::aborted, job.get(), &NetworkJob::abort);
}

void TransfersForEntry::addDownload(const std::shared_ptr<DownloadBlobJob> &job)
{
    m_downloads.append(job);
    connect(this, &TransfersForEntry::aborted, job.get(), &NetworkJob::abort);
}

void TransfersForEntry::abort()
{
    // Set before the signal, so that slots called directly from it already see isAborted().
    m_aborted = true;
    Q_EMIT aborted();
    m_uploadJob.reset();
}

bool TransfersForEntry::scheduleReupload(const Node &file)
{
    const auto found
        = std::find_if(m_downloads.begin(), m_downloads.end(),
                       [&file](const auto &job) { return job->path().data() == file.path(); });
    if (found == m_downloads.end()) {
        LOG_WARNING(lcSynchronizer, "Failed to find pending download for file {}", file.path());
        return false;
    }
    // Left in the list without a finished counterpart, it would keep isFinished() false: 3
    // downloads against 2 finished.
    m_downloads.erase(found);
    m_reuploads.insert(file.path());
    return true;
}

} // namespace qzsync
