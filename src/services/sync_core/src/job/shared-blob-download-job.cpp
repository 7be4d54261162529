#include "job/shared-blob-download-job.h"

#include "run-content.h"
#include "sync-log.h"

namespace qzsync {

SharedBlobDownloadJob::SharedBlobDownloadJob(http::Client *client, RequestContext context,
                                             const QByteArray &hexHash, entry::file::Path path,
                                             std::uint64_t bytesTotal, QString destination,
                                             std::weak_ptr<RunContent> content)
    : DownloadBlobJob(client, std::move(context), hexHash, std::move(path), bytesTotal,
                      std::move(destination)),
      m_content(std::move(content))
{ }

SharedBlobDownloadJob::~SharedBlobDownloadJob() = default;

void SharedBlobDownloadJob::execute()
{
    // A copy ends the job at once: not inside the queue's start, while whoever queued it is
    // still putting the document's set of transfers together.
    QMetaObject::invokeMethod(this, &SharedBlobDownloadJob::start, Qt::QueuedConnection);
}

void SharedBlobDownloadJob::start()
{
    if (isAborted())
        return;
    const std::shared_ptr<RunContent> content = m_content.lock();
    if (!content) {
        DownloadBlobJob::execute();
        return;
    }
    if (content->copyTo(hash(), destination())) {
        LOG_DEBUG(lcSynchronizer, "{} taken from a local copy of {}", path(), hash());
        reportProgress(bytesTotal(), bytesTotal(), ProgressType::Download);
        DownloadBlobJob::finish();
        return;
    }
    if (!content->claim(hash(), false)) {
        // Another download of the sync fetches these bytes now: they are copied from it once
        // it ends, or fetched here if it fails.
        content->whenReleased(hash(), false, this, [this] { start(); });
        return;
    }
    m_claimed = true;
    DownloadBlobJob::execute();
}

void SharedBlobDownloadJob::releaseClaim()
{
    if (!std::exchange(m_claimed, false))
        return;
    if (const std::shared_ptr<RunContent> content = m_content.lock())
        content->release(hash(), false);
}

void SharedBlobDownloadJob::finish()
{
    // Before the end is signalled: whoever holds the job may drop it then.
    if (m_claimed) {
        if (const std::shared_ptr<RunContent> content = m_content.lock())
            content->noteFile(hash(), destination());
        releaseClaim();
    }
    DownloadBlobJob::finish();
}

void SharedBlobDownloadJob::fail(ErrorCode code, int domainError, const QVariant &details)
{
    releaseClaim();
    DownloadBlobJob::fail(code, domainError, details);
}

void SharedBlobDownloadJob::abort()
{
    releaseClaim();
    DownloadBlobJob::abort();
}

} // namespace qzsync
