// The document's link to its worker. The document keeps only a weak pointer: the worker
// lives while someone works with it, and its deleter ends it on the GUI thread. Creating,
// wiring and starting happen under the worker mutex, so two threads never make two workers.

#include "entry/document.h"

#include "application-thread.h"
#include "entry-log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

DocumentWorkerPointer Document::acquireDocumentWorker(WorkerAcquireBehavior behavior)
{
    std::lock_guard guard(m_workerMutex);
    if (DocumentWorkerPointer worker = m_worker.lock()) {
        if (behavior == WorkerAcquireBehavior::CreateAndLoad)
            worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
        return worker;
    }
    if (behavior == WorkerAcquireBehavior::ExistingOnly)
        return {};
    if (m_archived) {
        LOG_WARNING(lcEntry, "Creating worker for archived document:{}", id());
        return {};
    }
    DocumentWorkerPointer worker = createWorker(behavior);
    if (!worker)
        return {};
    m_worker = worker;
    if (onApplicationThread()) {
        worker->start();
    } else if (QCoreApplication *application = QCoreApplication::instance()) {
        worker->moveToThread(application->thread());
        QMetaObject::invokeMethod(worker.get(), &IDocumentWorker::start, Qt::QueuedConnection);
    }
    return worker;
}

DocumentWorkerPointer Document::createWorker(WorkerAcquireBehavior behavior)
{
    if (pageIds().size() != m_pageCount) {
        LOG_WARNING(lcEntry, "Document {} has inconsistent pagemap({}) and pagecount({})", id(),
                    pageIds().size(), m_pageCount);
    }
    ensurePageMap();
    applyPendingPageMap();

    IDocumentWorker::Setup setup;
    setup.files = files();
    setup.visibleName = visibleName();
    setup.imported = isImported();
    setup.fileType = fileTypeToString(m_fileType);
    setup.epubLayout = m_epubLayout;
    setup.generatedPdfLayout = m_epubLayout;
    setup.pageMap = m_pageMap;
    setup.loadFailed = m_loadError != DocumentIO::LoadErrorType::None;
    setup.loadError = m_loadError;
    // The callbacks run on the worker thread; they hold the document weakly, as the worker
    // may outlive it.
    const std::weak_ptr<Entry> weakSelf = weak_from_this();
    setup.pageLock = [weakSelf](bool lock) {
        const auto self = std::static_pointer_cast<Document>(weakSelf.lock());
        if (!self)
            return false;
        return lock ? self->lockPages() : self->unLockPages();
    };
    setup.clearDirty = [weakSelf](const QString &pageId) {
        const auto self = std::static_pointer_cast<Document>(weakSelf.lock());
        return self && self->clearPageDirty(pageId);
    };
    setup.password = m_password;
    setup.author = m_authorId;
    setup.orientation = m_orientation;

    IDocumentWorker *worker = createDocumentWorker(std::move(setup));
    if (!worker) {
        LOG_WARNING(lcEntry, "No document worker can be made for {}", id());
        return {};
    }
    connectWorker(worker);
    worker->requestLoadDocument(behavior == WorkerAcquireBehavior::CreateAndLoad
                                    ? IDocumentWorker::DocumentLoadType::Unconditional
                                    : IDocumentWorker::DocumentLoadType::NotIfPreviouslyFailed);
    // The queue runs in order: only page changes of the initial load reach the handler.
    const QMetaObject::Connection initialLoad = m_initialLoadConnection;
    worker->requestThreadCallback([initialLoad] { QObject::disconnect(initialLoad); });
    return DocumentWorkerPointer(worker, DocumentWorkerDeleter());
}

void Document::connectWorker(IDocumentWorker *worker)
{
    connect(this, &Entry::exportCanceled, worker, &IDocumentWorker::onExportCanceled);
    connect(this, &Entry::visibleNameChanged, worker, &IDocumentWorker::setVisibleName);
    connect(worker, &IDocumentWorker::linesStored, this, &Document::markSizeInBytesDirty,
            Qt::DirectConnection);
    connect(worker, &IDocumentWorker::linesStored, this, &Document::onLinesStored);
    connect(worker, &IDocumentWorker::thumbnailUpdated, this, &Document::thumbnailUpdated,
            Qt::QueuedConnection);
    connect(worker, &IDocumentWorker::hasPendingChanged, this, &Document::hasPendingStoreLines,
            Qt::QueuedConnection);
    connect(worker, &IDocumentWorker::unsavedChangesChanged, this, &Document::unsavedChangesChanged,
            Qt::QueuedConnection);
    connect(worker, &IDocumentWorker::contentsUpdated, this, &Entry::storeChangesAndUpload);
    connect(worker, &IDocumentWorker::commitEpubLayout, this, &Document::commitEpubLayout);
    connect(worker, &IDocumentWorker::epubLayoutProgressChanged, this,
            &Document::setLayoutProgress);
    // On the worker thread: it only touches the pending page map, under its mutex.
    connect(worker, &IDocumentWorker::pageMapChanged, this, &Document::setPendingPageMap,
            Qt::DirectConnection);
    connect(worker, &IDocumentWorker::pageMapMerged, this, &Document::applyPendingPageMap,
            Qt::QueuedConnection);
    connect(worker, &IDocumentWorker::invalidPassword, this, &Document::invalidPassword);
    connect(worker, &IDocumentWorker::loadingSucceeded, this, &Document::loadingSucceeded);
    connect(worker, &IDocumentWorker::exportProgress, this, &Entry::setExportProgress);
    connect(worker, &IDocumentWorker::documentError, this, &Document::setLoadError);
    connect(worker, &IDocumentWorker::loadingSucceeded, this, &Document::clearLoadError);
    connect(worker, &IDocumentWorker::invalidPassword, this, &Document::resetPassword);
    connect(worker, &IDocumentWorker::documentMetadataAvailable, this,
            &Document::setDocumentMetadata);
    connect(worker, &IDocumentWorker::exportStarted, this, &Entry::setExportingActive);
    connect(worker, &IDocumentWorker::exportFinished, this, &Entry::setExportingInactive);
    connect(worker, &IDocumentWorker::cleanupStaleResourcesCompleted, this,
            &Document::onCleanupStaleResourcesCompleted, Qt::QueuedConnection);
    m_initialLoadConnection = connect(worker, &IDocumentWorker::pagesChanged, this,
                                      &Document::onInitialLoadPagesChanged);
}

void Document::onLinesStored(int, const QString &pageId, qlonglong)
{
    const qint64 time = now();
    setLastModified(time);
    m_pageMap.setModifiedTime(pageId, time);
    // A release of the lock still to come stores and uploads anyway.
    if (!isChanged() && m_linesStoredTriggersUpload)
        requestUploadLater();
}

void Document::onInitialLoadPagesChanged()
{
    const std::shared_ptr<Entry> self = weak_from_this().lock();
    if (!self)
        return;
    LOG_DEBUG(lcEntry, "Initial load triggered page changes, document now getting stored..");
    const bool locked = lock();
    applyPendingPageMap();
    // Only a last opened page that the pages no longer reach moves; one never set stays
    // unset, or every first look at a document would record a page in it.
    const int opened = hasPageMap() ? m_pageMap.lastOpenedPage() : metadata().lastOpenedPage();
    if (opened >= m_pageCount)
        setLastOpenedPage(opened);
    // A load finds the document as it is on disk; what it changed (pages the source gained)
    // is an edit that goes up with the next sync like any other, instead of staying here.
    const bool changed = m_storeContent || metadata().isDirty();
    store();
    if (locked)
        unlock();
    if (changed)
        requestUploadLater();
}

void Document::retainWorkerUntilCompleted(DocumentWorkerPointer &&worker)
{
    if (!worker)
        return;
    m_retainedWorker = std::move(worker);
    IDocumentWorker *retained = m_retainedWorker.get();
    const quint64 retain = ++m_retainCount;
    // The worker cannot finish its queue before the link to aboutToSleep exists.
    auto gate = std::make_shared<std::mutex>();
    gate->lock();
    retained->requestThreadCallback([gate] { std::lock_guard pass(*gate); });
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(retained, &IDocumentWorker::aboutToSleep, this,
                          [this, retained, retain, connection] {
                              QObject::disconnect(*connection);
                              // An earlier retain's sleep may arrive after the same worker was
                              // retained again for jobs queued since: those must still run.
                              if (retain == m_retainCount && m_retainedWorker.get() == retained)
                                  m_retainedWorker.reset();
                          });
    gate->unlock();
}

DocumentWorkerPointer Document::finishDocumentWorker()
{
    DocumentWorkerPointer worker;
    {
        std::lock_guard guard(m_workerMutex);
        worker = m_worker.lock();
    }
    if (!worker)
        return {};
    worker->interrupt();
    worker->completeJobs();
    return worker;
}

void Document::clearWorker()
{
    DocumentWorkerPointer worker = finishDocumentWorker();
    if (!worker)
        return;
    {
        std::lock_guard guard(m_workerMutex);
        m_worker.reset();
    }
    m_retainedWorker.reset();
    // Were these the last references, the worker ends here, on the GUI thread.
    worker.reset();
}
