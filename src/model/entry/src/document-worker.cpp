// What a new worker of the document is given, and what the document hears from it.

#include "entry/document.h"

#include "document/document-parts.h"

#include "entry-log.h"

#include <QMetaObject>

DocumentWorkerPointer Document::acquireDocumentWorker(WorkerAcquireBehavior behavior)
{
    if (behavior == WorkerAcquireBehavior::ExistingOnly)
        return m_workerLink->existing();
    return m_workerLink->acquire(behavior == WorkerAcquireBehavior::CreateAndLoad);
}

DocumentWorkerPointer Document::createWorker(bool unconditionalLoad)
{
    if (archived()) {
        LOG_WARNING(lcEntry, "Creating worker for archived document:{}", id());
        return {};
    }
    if (const qsizetype listed = pageIds().size(); listed != pageCount()) {
        LOG_WARNING(lcEntry, "Document {} has inconsistent pagemap({}) and pagecount({})", id(),
                    listed, pageCount());
    }
    ensurePageMap();
    applyPendingPageMap();

    IDocumentWorker::Setup setup;
    setup.files = files();
    setup.visibleName = visibleName();
    setup.imported = isImported();
    setup.fileType = fileTypeToString(m_fileType);
    setup.epubLayout = epubLayout();
    setup.generatedPdfLayout = epubLayout();
    setup.pageMap = m_pages->pageMap();
    setup.loadFailed = m_loadState->failed();
    setup.loadError = loadError();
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
    setup.password = password();
    setup.passwordTry = passwordTry();
    setup.author = m_authorId;
    setup.orientation = orientation();

    IDocumentWorker *worker = createDocumentWorker(std::move(setup));
    if (!worker) {
        LOG_WARNING(lcEntry, "No document worker can be made for {}", id());
        return {};
    }
    const QMetaObject::Connection initialLoad = connectWorker(worker);
    worker->requestLoadDocument(unconditionalLoad
                                    ? IDocumentWorker::DocumentLoadType::Unconditional
                                    : IDocumentWorker::DocumentLoadType::NotIfPreviouslyFailed);
    // The queue runs in order: only page changes of the initial load reach the handler.
    worker->requestThreadCallback([initialLoad] { QObject::disconnect(initialLoad); });
    return DocumentWorkerPointer(worker, DocumentWorkerDeleter());
}

QMetaObject::Connection Document::connectWorker(IDocumentWorker *worker)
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
    // Changes the disk refused live in the worker alone, which stores them once there is room:
    // it stays while they wait, also after the last view of the document let it go.
    connect(
        worker, &IDocumentWorker::unsavedChangesChanged, this,
        [this](bool unsaved) {
            m_workerHeldForUnsaved = unsaved
                ? acquireDocumentWorker(WorkerAcquireBehavior::ExistingOnly)
                : DocumentWorkerPointer();
        },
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
    connect(worker, &IDocumentWorker::passwordRefused, this, &Document::onPasswordRefused);
    connect(worker, &IDocumentWorker::loadingSucceeded, this, &Document::loadingSucceeded);
    connect(worker, &IDocumentWorker::exportProgress, this, &Entry::setExportProgress);
    connect(worker, &IDocumentWorker::documentError, this, &Document::setLoadError);
    connect(worker, &IDocumentWorker::loadingSucceeded, this, &Document::clearLoadError);
    connect(worker, &IDocumentWorker::documentMetadataAvailable, this,
            &Document::setDocumentMetadata);
    connect(worker, &IDocumentWorker::exportStarted, this, &Entry::setExportingActive);
    connect(worker, &IDocumentWorker::exportFinished, this, &Entry::setExportingInactive);
    connect(worker, &IDocumentWorker::cleanupStaleResourcesCompleted, this,
            &Document::onCleanupStaleResourcesCompleted, Qt::QueuedConnection);
    return connect(worker, &IDocumentWorker::pagesChanged, this,
                   &Document::onInitialLoadPagesChanged);
}

void Document::onLinesStored(int, const QString &pageId, qlonglong)
{
    const qint64 time = now();
    setLastModified(time);
    m_pages->setModifiedTime(pageId, time);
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
    const int opened = m_pages->lastOpenedPage(metadata().lastOpenedPage());
    if (opened >= pageCount())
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
    m_workerLink->retainUntilCompleted(std::move(worker));
}

DocumentWorkerPointer Document::finishDocumentWorker()
{
    m_workerHeldForUnsaved = {};
    return m_workerLink->finish();
}
