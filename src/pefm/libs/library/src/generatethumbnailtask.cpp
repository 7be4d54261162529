/*
 * Has a document's worker store the thumbnail of one page, and finishes once the worker reports
 * that job, or a later one, as completed. execute() keeps the id of the job to wait for, and
 * onJobCompleted() compares each reported id with it, which relies on job ids growing.
 */
#include "library/generatethumbnailtask.h"

#include "library-log.h"

namespace pefm::libs::library {

GenerateThumbnailTask::GenerateThumbnailTask() = default;

GenerateThumbnailTask::~GenerateThumbnailTask()
{
    QObject::disconnect(m_jobConnection);
}

void GenerateThumbnailTask::execute()
{
    const std::shared_ptr<Document> &document = m_document.object();
    if (document)
        m_worker = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    if (!m_worker) {
        const QString id = document ? document->id().toString() : QString();
        LOG_WARNING(lcLibrary, "Unable to aquire worker for document:{}", id);
        Q_EMIT failed(QStringLiteral("No worker, unable to finish later:") + id);
        return;
    }
    // Job ids arrive queued from the worker thread, after the awaited id is known.
    m_jobConnection = connect(m_worker.get(), &IDocumentWorker::jobCompleted, this,
                              &GenerateThumbnailTask::onJobCompleted, Qt::QueuedConnection);
    quint64 job = m_worker->requestStoreThumbnail(m_page);
    // Zero leaves no job to wait for. An empty callback is queued in its place, so that there is
    // still a completion to end the task.
    if (job == 0)
        job = m_worker->requestThreadCallback([] {});
    m_awaitedJob.store(job);
}

void GenerateThumbnailTask::onJobCompleted(quint64 jobId)
{
    const quint64 awaited = m_awaitedJob.load();
    // With job 7 awaited, 5 and 6 are passed over and 7 finishes the task. If 8 comes first, 7 is
    // not expected any more, and the task finishes with a warning instead of waiting on.
    if (jobId < awaited)
        return;
    if (jobId > awaited)
        LOG_WARNING(lcLibrary,
                    "Task {} was waiting for job ID {} but it never completed, assuming that it "
                    "was cancelled",
                    name(), awaited);
    QObject::disconnect(m_jobConnection);
    finish();
}

} // namespace pefm::libs::library
