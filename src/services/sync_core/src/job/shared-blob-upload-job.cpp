#include "job/shared-blob-upload-job.h"

#include "run-content.h"
#include "sync-log.h"

namespace qzsync {

SharedBlobUploadJob::SharedBlobUploadJob(http::Client *client, RequestContext context,
                                         const QByteArray &hexHash, entry::file::Path path,
                                         qint64 size, QString localPath,
                                         std::weak_ptr<RunContent> content)
    : UploadBlobJob(client, std::move(context), hexHash, std::move(path), size,
                    std::move(localPath), std::string()),
      m_content(std::move(content))
{ }

SharedBlobUploadJob::~SharedBlobUploadJob() = default;

void SharedBlobUploadJob::execute()
{
    // A skipped upload ends the job at once: not inside the queue's start, while whoever
    // queued it is still putting the document's set of transfers together.
    QMetaObject::invokeMethod(this, &SharedBlobUploadJob::start, Qt::QueuedConnection);
}

void SharedBlobUploadJob::start()
{
    // Aborted before its start came, it has no request whose end would end it.
    if (isAborted()) {
        finish();
        return;
    }
    const std::shared_ptr<RunContent> content = m_content.lock();
    if (content && content->wasUploaded(hash())) {
        LOG_DEBUG(lcSynchronizer, "{} is in the cloud already: {} was uploaded in this sync",
                  path(), hash());
        reportProgress(bytesTotal(), bytesTotal(), ProgressType::Upload);
        UploadBlobJob::finish();
        return;
    }
    m_sent = true;
    UploadBlobJob::execute();
}

void SharedBlobUploadJob::finish()
{
    // Before the end is signalled: whoever holds the job may drop it then.
    if (m_sent) {
        if (const std::shared_ptr<RunContent> content = m_content.lock())
            content->noteUploaded(hash());
    }
    UploadBlobJob::finish();
}

} // namespace qzsync
