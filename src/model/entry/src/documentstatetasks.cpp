#include "entry/documentstatetasks.h"

#include "entry-log.h"

#include <QTimerEvent>

namespace {

constexpr int kForgetPasswordAfterMs = 30000;

// The page range is known once the worker has loaded the document.
void applyLoadedDocument(Document &document)
{
    document.applyPendingPageMap();
    document.setLastOpenedPage(document.lastOpenedPage());
    document.storeChangesAndUpload();
}

} // namespace

void PasswordTask::execute()
{
    const quint64 tried = m_document->setPassword(password, kForgetPasswordAfterMs);
    if (!initWorker())
        return;
    // A wrong password reaches the document through its own link to the worker, which
    // relays the refusal and forgets the password: a second relay here would announce every
    // refusal twice.
    worker()->setPassword(password, tried);
    finishLater([this] {
        return worker()->requestLoadDocument(
            IDocumentWorker::DocumentLoadType::NotIfPreviouslyFailed);
    });
}

void PasswordTask::finish()
{
    applyLoadedDocument(*m_document);
    DocumentTask::finish();
}

void LoadToCTask::execute()
{
    if (!initWorker())
        return;
    connect(worker().get(), &IDocumentWorker::tableOfContentsUpdated, this,
            &LoadToCTask::tableOfContentsUpdated);
    connect(this, &LoadToCTask::tableOfContentsUpdated, m_document.object().get(),
            &Document::tableOfContentsUpdated);
    finishLater([this] { return worker()->requestLoadTableOfContents(); });
}

void RequestCompleteDeferredTask::execute()
{
    if (!initWorker())
        return;
    worker()->requestDeferredCompleted();
    finishLater({});
}

void TextFormattingTask::execute()
{
    m_document->setEpubLayout(layout);
    if (!initWorker())
        return;
    worker()->setEpubLayout(layout);
    finishLater({});
}

void TextFormattingTask::finish()
{
    applyLoadedDocument(*m_document);
    DocumentTask::finish();
}

void RequestLocalityTask::execute()
{
    if (locality != pefm::libs::navigation::ISelectiveSync::Locality::RemoteOnly) {
        requestLocality();
        return;
    }
    // No new worker is made for an archived document, and no further task is accepted.
    m_document->setArchived(true);
    attempt();
}

void RequestLocalityTask::attempt()
{
    ++attempts;
    // Held for this attempt only: the task must never keep the worker alive.
    DocumentWorkerPointer existing
        = m_document->acquireDocumentWorker(Document::WorkerAcquireBehavior::ExistingOnly);
    if (!existing) {
        requestLocality();
        return;
    }
    existing->requestDeferredCompleted();
    if (attempts > maximumAttempts) {
        m_document->updateArchived();
        Q_EMIT failed(QStringLiteral("Worker still active, unable to archive"));
        return;
    }
    m_retry.start(static_cast<int>(retryIntervalMs), Qt::CoarseTimer, this);
}

void RequestLocalityTask::requestLocality()
{
    m_document->requestLocality(locality);
    Q_EMIT finished();
}

void RequestLocalityTask::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_retry.timerId()) {
        DocumentTask::timerEvent(event);
        return;
    }
    m_retry.stop();
    attempt();
}

std::shared_ptr<PasswordTask> makePasswordTask(std::shared_ptr<Document> document, QString password)
{
    auto task = DocumentTask::create<PasswordTask>(std::move(document));
    if (task)
        task->password = std::move(password);
    return task;
}

std::shared_ptr<LoadToCTask> makeLoadToCTask(std::shared_ptr<Document> document)
{
    return DocumentTask::create<LoadToCTask>(std::move(document));
}

std::shared_ptr<RequestCompleteDeferredTask>
makeRequestCompleteDeferredTask(std::shared_ptr<Document> document)
{
    return DocumentTask::create<RequestCompleteDeferredTask>(std::move(document));
}

std::shared_ptr<RequestLocalityTask>
makeRequestLocalityTask(std::shared_ptr<Document> document,
                        pefm::libs::navigation::ISelectiveSync::Locality locality)
{
    // Unlike the other tasks, a cloud-archived document is accepted.
    Locker<Document> local(document);
    if (!document->isLockedAndClean()) {
        LOG_WARNING(lcEntryTasks, "document not locked or outdated...");
        return {};
    }
    auto task = std::make_shared<RequestLocalityTask>();
    task->setDocument(std::move(document));
    task->locality = locality;
    return task;
}
