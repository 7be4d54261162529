/*
 * Base for tasks that let a document's worker do a job and end when it is done. A task calls
 * initWorker first and finishLater after it, since the latter uses the worker unchecked;
 * jobCompleted then leads to finish().
 */
#include "entry/documenttask.h"

#include "entry-log.h"

#include "shared/qobject-format.h"

DocumentTask::DocumentTask() = default;

DocumentTask::~DocumentTask()
{
    QObject::disconnect(m_completion);
    // The worker goes before the lock level, so the last unlock sees no live job of ours.
    m_worker.reset();
}

bool DocumentTask::acceptsDocument(Document &document)
{
    if (!document.isLockedAndClean()) {
        LOG_WARNING(lcEntryTasks, "document not locked or outdated...");
        return false;
    }
    return !document.archived();
}

bool DocumentTask::checkEditability(Document &document)
{
    if (document.isLockedAndClean())
        return true;
    LOG_WARNING(lcEntryTasks,
                "Entry was checked for editability, but failed, likely missing a file locker. "
                "Required for the given action");
    return false;
}

void DocumentTask::setDocument(std::shared_ptr<Document> document)
{
    m_document = std::move(document);
}

// A worker already set is kept. On false, failed has been emitted, so the caller just returns.
bool DocumentTask::initWorker()
{
    const std::shared_ptr<Document> &document = m_document.object();
    if (document && !m_worker)
        m_worker = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    if (m_worker)
        return true;
    const QString id = document ? document->id().toString() : QString();
    LOG_WARNING(lcEntryTasks, "Unable to aquire worker for document:{}", id);
    Q_EMIT failed(QStringLiteral("No worker, unable to finish later:") + id);
    return false;
}

void DocumentTask::finishLater(std::function<quint64()> request)
{
    // Queued: the worker emits on its own thread, after the id below is stored.
    m_completion = connect(m_worker.get(), &IDocumentWorker::jobCompleted, this,
                           &DocumentTask::jobCompleted, Qt::AutoConnection);
    if (request)
        m_jobId.store(request());
    // An id of 0 means that no job was queued; an empty callback then gives the task something to
    // wait for.
    if (m_jobId.load() == 0)
        m_jobId.store(m_worker->requestThreadCallback([] {}));
}

void DocumentTask::jobCompleted(quint64 id)
{
    const quint64 awaited = m_jobId.load();
    // Awaiting 7, the task ignores 5, finishes on 7, and on 9 finishes with a warning.
    if (id < awaited)
        return;
    if (id > awaited)
        LOG_WARNING(lcEntryTasks,
                    "Task {} was waiting for job ID {} but it never completed, assuming that it "
                    "was cancelled",
                    *this, awaited);
    // Disconnected before finish(), so later jobs cannot finish the task twice.
    QObject::disconnect(m_completion);
    finish();
}
