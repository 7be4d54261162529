// The job queue, the thread's run loop and its dispatch, the fence, and the deferred store
// and thumbnail lists.

#include "worker/documentworker.h"

#include "worker/documentrenderer.h"
#include "worker/page/pageio.h"

#include "../page/page-log.h"
#include "deferredpagejobs.h"
#include "documentlock.h"
#include "docworker-thread.h"
#include "jobqueue.h"
#include "pageoperations.h"
#include "pagerenders.h"
#include "pageresources.h"
#include "pagestore.h"

#include "scene/model/scene.h"

#include "shared/log.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <algorithm>
#include <malloc.h>

// The other two overloads end here, and run reports the job's end with jobCompleted and the job's
// id.
quint64 DocumentWorker::enqueueJob(Job job)
{
    return m_jobs->enqueue(std::move(job));
}

// The page id stays empty, so processPageJob looks up the page when the job runs, not when it is
// queued. If pages move in between, the job works on whichever page is then at that index.
quint64 DocumentWorker::enqueueJob(JobType type, int page)
{
    Job job;
    job.type = type;
    job.page = page;
    return enqueueJob(std::move(job));
}

// A job queued by id follows its page when pages move, since the index is looked up as the job
// runs. If the page has left the map by then, the job ends with a warning.
quint64 DocumentWorker::enqueueJob(JobType type, const QString &pageId)
{
    Job job;
    job.type = type;
    job.pageId = pageId;
    return enqueueJob(std::move(job));
}

int DocumentWorker::jobQueueSize() const
{
    return m_jobs->publishedSize();
}

// Lets a newer request replace those still waiting: requestStoreLines and requestStoreThumbnail
// call it for their page just before they queue a job, setEpubLayout for the text layout.
void DocumentWorker::removePendingJobs(JobType type, int page, const QString &pageId)
{
    m_jobs->removePending(type, page, pageId);
}

// The aborted job may have been the last store in the queue, so the pending state is worked out
// again.
void DocumentWorker::abortJob(quint64 id)
{
    m_jobs->abort(id);
    updatePendingChanges();
}

// The body of the worker thread. It takes one job at a time, so jobs never overlap, and it
// delivers the thread's events around them. It ends once the queue yields no job and a shutdown
// has been asked for.
void DocumentWorker::run()
{
    LOG_INFO(lcDocWorker, " -> worker on {} now running", m_files.id().toString());
    QAbstractEventDispatcher *dispatcher = QThread::currentThread()->eventDispatcher();
    const auto processEvents = [dispatcher] {
        if (dispatcher)
            dispatcher->processEvents(QEventLoop::AllEvents);
    };
    for (;;) {
        processEvents();
        // No job doesn't by itself mean the end: without a shutdown the loop goes round and asks
        // again.
        std::optional<Job> job = m_jobs->take(m_shutdown, [this] { Q_EMIT aboutToSleep(); });
        if (job) {
            processEvents();
            // A shutdown drops only exports and table of contents loads. Other jobs still waiting,
            // page stores among them, are run before the loop ends. A dropped job is reported as
            // completed too, so that whoever waits for its id isn't left waiting.
            if (m_shutdown.isInterrupted()
                && (job->type == JobType::ExportDocument
                    || job->type == JobType::LoadTableOfContents)) {
                LOG_DEBUG(lcDocWorker, "Skipping job of type={}, page={} during shutdown...",
                          static_cast<int>(job->type), job->page);
                Q_EMIT jobCompleted(job->id);
                continue;
            }
            processJob(*job);
            // The job has to be finished before updatePendingChanges, which also counts a store
            // that is still running: asked earlier, it would find the store just done as pending.
            m_jobs->finish(job->id);
            Q_EMIT jobCompleted(job->id);
            updatePendingChanges();
            continue;
        }
        updatePendingChanges();
        if (m_shutdown.isInterrupted())
            break;
    }
    LOG_DEBUG(lcDocWorker, " -> DocumentWorker all done, now exiting run loop...");
    // The renderer goes here, on the thread whose jobs opened it, and before the marked resources
    // are deleted.
    m_renderer.reset();
    if (m_resources->hasMarked()) {
        // The document lock is taken only if something is marked. Where it is refused, the
        // deletion is left out.
        DocumentLockGuard guard(*this);
        if (guard.acquired())
            m_resources->deleteMarked(m_files);
    }
    LOG_INFO(lcDocWorker, " -> worker on {} now exiting", m_files.id().toString());
}

// Handles the jobs that concern the document as a whole. Types without a case of their own fall to
// processPageJob, so a new document-wide type needs a case here, or it would be treated as work on
// one page.
void DocumentWorker::processJob(const Job &job)
{
    switch (job.type) {
    case JobType::AddPage:
        // For this type, job.page is the position to insert at, not an existing page.
        m_pageOps->add(job.page, job.payload.value<DocumentWorkerPageSettings>());
        return;
    case JobType::CallbackOnThread: {
        LOG_DEBUG(lcDocWorker, " -> doCallbackOnThread:");
        // A payload of another type would come out of the variant as an empty function, which the
        // check below passes over.
        const auto callback = job.payload.value<ThreadCallback>();
        if (callback)
            callback();
        return;
    }
    case JobType::CopyExternalPages:
        m_pageOps->copyExternal(job.payload.value<DocumentWorkerExternalCopy>());
        return;
    case JobType::CopyPages: {
        const auto lists = job.payload.value<DocumentWorkerPageLists>();
        m_pageOps->copy(lists.pages, lists.destination);
        return;
    }
    case JobType::MovePages: {
        const auto lists = job.payload.value<DocumentWorkerPageLists>();
        m_pageOps->move(lists.pages, lists.destination);
        return;
    }
    case JobType::DeletePages:
        m_pageOps->remove(job.payload.value<QList<int>>());
        return;
    case JobType::RestorePages:
        m_pageOps->restore(job.payload.value<DocumentWorkerPageRestore>());
        return;
    case JobType::ExportDocument:
        doExportDocument(job.payload.value<DocumentWorkerExportSettings>());
        // The export's pages, pictures and file buffers are freed in blocks among others that
        // live on, which the C library would keep for later: handed back once it has ended.
        malloc_trim(0);
        return;
    case JobType::Fence:
        LOG_DEBUG(lcDocWorker, " -> jobs completed!");
        m_jobs->passFence();
        return;
    case JobType::LayOutText:
        doLayOutText();
        return;
    case JobType::LoadTableOfContents:
        LOG_DEBUG(lcDocWorker, "Load table of contents");
        doLoadTableOfContents();
        return;
    case JobType::MultipleSceneCallbackOnThread: {
        LOG_DEBUG(lcDocWorker, " -> doMultipleSceneCallbackOnThread:");
        const auto callback = job.payload.value<MultipleSceneCallback>();
        // While this is set, lockedPage notes the pages that the callback makes it load and lets
        // the oldest go again. Otherwise a walk over a long document would keep all its pages in
        // memory.
        m_overManyPages = true;
        if (callback)
            callback(this);
        m_overManyPages = false;
        return;
    }
    case JobType::LoadDocument: {
        LOG_DEBUG(lcDocWorker, " -> doLoadDocument:");
        // Remembered before the call, as the memory is handed back only if this job was the one
        // that opened the document.
        const bool loaded = m_renderer != nullptr;
        ensureRenderer(static_cast<DocumentLoadType>(job.payload.toInt()));
        // Reading a document's pages takes far more than what it keeps of them, freed in blocks
        // among others that live on, which the C library would keep for later: for 100,000
        // pages some 140 MB. Handed back to the system once the document is read.
        if (!loaded && m_renderer)
            malloc_trim(0);
        return;
    }
    case JobType::SetGlobalWorkerSettings:
        m_settings = job.payload.value<DocumentWorkerSettings>();
        return;
    case JobType::UpdatePendingPageMap:
        doUpdatePageMap();
        return;
    case JobType::CleanStaleResources:
        doCleanStaleResources(job.payload.toStringList());
        return;
    // Nothing is done for it here, but run still reports it as completed.
    case JobType::PageJob:
        return;
    default:
        processPageJob(job);
        return;
    }
}

// Runs a job on one page: opens the document if needed, finds the page, locks it, loads its lines
// and then does the work of the type. A failure on the way is logged and ends the job. As run
// emits jobCompleted in that case as well, the signal doesn't tell whether the work was done.
void DocumentWorker::processPageJob(const Job &job)
{
    if (!ensureRenderer(DocumentLoadType::NotIfPreviouslyFailed)) {
        LOG_WARNING(lcDocWorker, "no document renderer!");
        return;
    }
    int index = -1;
    QString pageId = job.pageId;
    std::shared_ptr<Page> page;
    {
        std::lock_guard lock(m_workerMutex);
        // An id takes precedence over an index. With five pages, a job for index 3 without an id
        // gets the id of the page now at 3, while index 7 leaves the page null and the job is
        // given up below.
        index = pageId.isEmpty() ? job.page : m_pageMap.indexOf(pageId);
        if (index >= 0 && index < m_pageMap.pageCount()) {
            if (pageId.isEmpty())
                pageId = m_pageMap.pageIdAt(index);
            page = pageAtLocked(index);
        }
    }
    if (!page) {
        LOG_WARNING(lcDocWorker, "Invalid page {}/{} when executing job of type {}", job.page,
                    job.pageId, job.type);
        return;
    }
    // Locked after the block above has let go of m_workerMutex, so that waiting for a busy page
    // doesn't hold up others who need the map. The shared pointer keeps the page alive meanwhile.
    LockedPage locked(page);
    if (!loadLinesForPage(*page, index, pageId)) {
        LOG_WARNING(lcDocWorker, "failed to load lines for page idx:{} id:{} job:{}", index, pageId,
                    job.type);
        return;
    }
    switch (job.type) {
    case JobType::GenerateThumbnail:
        m_renders->storeThumbnail(*page, index, pageId);
        break;
    // Nothing is left to do: the load above was the job.
    case JobType::LoadLines:
        break;
    case JobType::UpdateLines:
        m_pages->update(*page, index, pageId);
        break;
    case JobType::ResolveConflict:
        m_pages->resolveConflict(*page, index, pageId);
        break;
    case JobType::RedoOnPage:
    case JobType::UndoOnPage:
        doUndoRedo(*page, index, pageId, job.type == JobType::UndoOnPage);
        break;
    case JobType::StoreLines:
        m_pages->store(*page, index, pageId);
        break;
    case JobType::RenderTile:
        Q_EMIT tileReady(m_jobs->currentId(), pageId,
                         m_renders->render(*page, pageIndexForId(pageId),
                                           job.payload.value<TileRequest>(), false));
        break;
    case JobType::KeyStroke:
        doKeyStroke(*page, index, pageId, job.payload.value<KeyStrokeRequest>());
        break;
    case JobType::SetPageTemplate:
        doSetPageTemplate(*page, index, pageId, job.payload.toString());
        break;
    case JobType::RunAction:
        doRunAction(*page, index, pageId, job.payload.value<std::shared_ptr<SceneAction>>());
        break;
    case JobType::SceneCallbackOnThread: {
        // The callback's result decides whether the scene's changes are flushed. One that returns
        // false, such as that of requestSetExplicitPaperSize, leaves them as they are.
        const auto callback = job.payload.value<SceneCallback>();
        if (callback && callback(&page->scene()))
            page->scene().flushChanges();
        break;
    }
    case JobType::ReleaseCache:
        doReleaseCache(*page, index, pageId);
        break;
    default:
        LOG_WARNING(lcDocWorker, "Unhandled job type: {} page: {}", job.type, index);
        break;
    }
}

// Blocks the caller until the queued jobs and the deferred ones are done. False means that it
// didn't wait, so the caller can't count on stores having been made.
bool DocumentWorker::completeJobs()
{
    LOG_DEBUG(lcDocWorker, "CompleteJobs, {} pending jobs", m_jobs->size());
    // The worker thread would wait here for a fence that only it can pass, and so would never go
    // on.
    if (QThread::currentThread() == m_thread.get()) {
        LOG_WARNING(lcDocWorker, " -> completeJobs called on the worker thread, not waiting");
        return false;
    }
    // Without a running thread no one would take the fence from the queue.
    if (QThread::currentThread() == thread() && !m_thread->isRunning()) {
        LOG_WARNING(lcDocWorker, " -> worker thread is not running, not waiting to complete..");
        return false;
    }
    m_jobs->waitForFence();
    // What the lists held is queued now: a second fence waits for it.
    m_deferred->flushAll();
    m_jobs->waitForFence();
    return true;
}

// --- deferred stores and thumbnails

void DocumentWorker::onModifiedPageId(const QString &pageId, bool stroke)
{
    // Added to the list before updatePendingChanges looks at it, or the new edit would go
    // unnoticed there.
    m_deferred->addModified(pageId, stroke);
    Q_EMIT modified(true);
    updatePendingChanges();
}

void DocumentWorker::deferStore(const QString &pageId)
{
    m_deferred->addStore(pageId);
    Q_EMIT modified(true);
    updatePendingChanges();
}

void DocumentWorker::onModifiedPageNumber(int pageNumber)
{
    const QString pageId = pageIdAt(pageNumber);
    // An index outside the map has no id; the edit is then dropped with a warning.
    if (pageId.isEmpty()) {
        LOG_WARNING(lcDocWorker, "onModified for invalid pageNumber {}", pageNumber);
        return;
    }
    onModifiedPageId(pageId);
}

void DocumentWorker::startDeferredRequestTimers()
{
    m_deferred->startTimers();
}

void DocumentWorker::requestDeferredCompleted()
{
    LOG_DEBUG(lcDocWorker, "Request(DeferredCompleted)");
    m_deferred->flushAll();
}

// The deferred list is read first, as the argument, and the queue after it. A store that moves
// from the list to the queue between the two reads is therefore still found.
QStringList DocumentWorker::pendingStorePageIds() const
{
    return m_jobs->withQueuedPageIds(JobType::StoreLines, m_deferred->storePageIds());
}

// Emits hasPendingChanged only when the state turns. Of two edits in a row, the first takes it
// from false to true and emits, the second finds true and stays silent. The comparison and the new
// value share one lock, so two threads can't both report the same turn.
void DocumentWorker::updatePendingChanges()
{
    bool changed = false;
    bool pending = false;
    {
        // The list first: a store that leaves it is queued before it is gone from it, and so
        // is seen in one of them.
        std::lock_guard lock(m_auxMutex);
        pending = m_deferred->hasStores() || m_jobs->queuesOrRuns(JobType::StoreLines);
        changed = pending != m_pendingChanges;
        m_pendingChanges = pending;
    }
    // Emitted after the mutex is released, so that a directly connected slot can call back into
    // the worker.
    if (changed) {
        LOG_DEBUG(lcDocWorker, "pending changes changed to {}", pending);
        Q_EMIT hasPendingChanged(pending);
    }
}

// --- the document lock

DocumentWorker::DocumentLockGuard::DocumentLockGuard(DocumentWorker &worker) : m_worker(worker)
{
    // The hook may refuse, so users of the guard have to check acquired() before they touch the
    // document.
    m_acquired = documentlock::acquire(m_worker.m_documentLockHook);
}

DocumentWorker::DocumentLockGuard::~DocumentLockGuard()
{
    // The result of the acquire goes along, so that a lock that was refused can be told from one
    // that was held.
    documentlock::release(m_worker.m_documentLockHook, m_acquired);
}
