#include "job/shared-blob-download-job.h"

#include "run-content.h"
#include "sync-log.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

namespace qzsync {
namespace {

// Making a file costs the file system a new inode and a folder entry, and a document's first
// file its folder as well: for a library of small documents that was a tenth of the sync
// thread, which meanwhile sent no request. Two threads do it beside it.
QThreadPool &preparationPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    (void)sized;
    return pool;
}

// Whether a stale file at the destination is gone (one left by an earlier sync; a link is
// left alone, as the file system service leaves it).
bool removeStale(const QString &destination)
{
    const QFileInfo stale(destination);
    if (stale.isSymLink())
        return false;
    return !stale.exists() || QFile::remove(destination);
}

// Whether the destination, with whatever was there removed, is now an empty file; on false the
// job's own request removes and makes it and says what failed. Plain file calls: the task may
// outlive the job, and with it whatever file system the sync used.
QFuture<bool> prepareDestination(const QString &destination)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    preparationPool().start([promise, destination] {
        // A job gone before its turn wants nothing made any more.
        const bool made = !promise->isCanceled() && removeStale(destination)
            && QDir().mkpath(QFileInfo(destination).absolutePath())
            && QFile(destination).open(QIODevice::WriteOnly | QIODevice::NewOnly);
        promise->addResult(made);
        promise->finish();
    });
    return future;
}

} // namespace

SharedBlobDownloadJob::SharedBlobDownloadJob(http::Client *client, RequestContext context,
                                             const QByteArray &hexHash, entry::file::Path path,
                                             std::uint64_t bytesTotal, QString destination,
                                             std::weak_ptr<RunContent> content)
    : DownloadBlobJob(client, std::move(context), hexHash, std::move(path), bytesTotal,
                      std::move(destination)),
      m_content(std::move(content))
{ }

SharedBlobDownloadJob::~SharedBlobDownloadJob()
{
    m_preparation.cancel();
}

void SharedBlobDownloadJob::execute()
{
    // A copy ends the job at once: not inside the queue's start, while whoever queued it is
    // still putting the document's set of transfers together.
    QMetaObject::invokeMethod(this, &SharedBlobDownloadJob::start, Qt::QueuedConnection);
}

void SharedBlobDownloadJob::start()
{
    // Aborted before its start came, it has no request whose end would end it.
    if (isAborted()) {
        finish();
        return;
    }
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
        m_waiting = true;
        content->whenReleased(hash(), false, this, [this] {
            // An abort meanwhile has ended the job already.
            if (std::exchange(m_waiting, false))
                start();
        });
        return;
    }
    m_claimed = true;
    prepareAndDownload();
}

void SharedBlobDownloadJob::prepareAndDownload()
{
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const bool made = !watcher->isCanceled() && watcher->result();
        watcher->deleteLater();
        if (isAborted()) {
            // The abort removed the destination before it may have been made.
            FileSystem::instance().remove(destination());
            finish();
            return;
        }
        if (made)
            destinationPrepared();
        DownloadBlobJob::execute();
    });
    m_preparation = prepareDestination(destination());
    watcher->setFuture(m_preparation);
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
    // No request of its own is under way to end it, and it would wait on for nothing: it
    // ends now, as an aborted request does, once the abort has run through.
    if (std::exchange(m_waiting, false))
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
}

} // namespace qzsync
