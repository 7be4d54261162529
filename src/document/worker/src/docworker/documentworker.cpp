// Construction, start and shutdown of a document worker, its description, the settings
// shared by all workers and the page lookups.

#include "worker/documentworker.h"

#include "worker/documentkind.h"
#include "worker/documentrenderer.h"
#include "worker/textlayoutkind.h"

#include "../page/page-log.h"
#include "deferredpagejobs.h"
#include "documentworker-kindhost.h"
#include "documentworker-pageopshost.h"
#include "documentworker-pagestorehost.h"
#include "documentworker-renderhost.h"
#include "docworker-thread.h"
#include "jobqueue.h"
#include "pageresources.h"

#include "entryfile/filekinds.h"
#include "shared/log.h"

#include <QThread>

#include <vector>

namespace {

// Guards the settings and the worker list together. A std::mutex is not recursive, so code reached
// while it is held, postGlobalSettings for one, must not lock it again.
std::mutex g_workerListMutex;
DocumentWorkerSettings g_globalSettings;
// Plain pointers that own nothing: the constructor adds a worker and the destructor takes it out,
// so an entry never outlives its object.
std::vector<DocumentWorker *> g_liveWorkers;

int storeTimeoutFromEnvironment()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("PELLOMA_STORE_TIMEOUT", &ok);
    // In milliseconds. A variable that is unset, not a number, zero or negative gives 10000, while
    // "2500" gives 2500.
    return ok && value > 0 ? value : 10000;
}

bool kindBacksPages(const QString &type)
{
    return entry::kinds::fileKindForKey(entry::kinds::sv(type)).backsPages.value;
}

} // namespace

// Each host is built before the object that receives a reference to it. Members are initialised in
// the order the class declares them, not the order written here, so the declarations must keep
// hosts first.
DocumentWorker::DocumentWorker()
    : m_jobs(std::make_unique<JobQueue<Job>>(
        JobType::Fence, [this](int size) { Q_EMIT jobQueueSizeChanged(size); })),
      m_deferred(std::make_unique<DeferredPageJobs>(
          [this](DeferredPageJobs::Kind kind, const QString &pageId) {
              const JobType type = kind == DeferredPageJobs::Kind::Store
                  ? JobType::StoreLines
                  : JobType::GenerateThumbnail;
              // A waiting job of the same type for this page is dropped before the new one goes
              // in, so repeated requests do not pile up.
              removePendingJobs(type, -1, pageId);
              enqueueJob(type, pageId);
          },
          this)),
      m_kindHost(std::make_unique<KindHost>(*this)),
      m_renderHost(std::make_unique<RenderHost>(*this)),
      m_renders(std::make_unique<PageRenders>(*m_renderHost)),
      m_pageHost(std::make_unique<PageStoreHost>(*this)),
      m_pages(std::make_unique<PageStore>(*m_pageHost)),
      m_resources(std::make_unique<PageResources>()),
      m_pageOpsHost(std::make_unique<PageOperationsHost>(*this)),
      m_pageOps(std::make_unique<PageOperations>(*m_pageOpsHost)),
      m_thread(std::make_unique<Thread>(*this))
{
    qRegisterMetaType<Page::Status>("Page::Status");
    qRegisterMetaType<Page::StatusCode>("Page::StatusCode");
    qRegisterMetaType<PageMap>("PageMap");
    qRegisterMetaType<DocumentWorkerSettings>("DocumentWorkerSettings");
    LOG_DEBUG(lcDocWorker, "DocumentWorker({}) created", static_cast<const void *>(this));
    setFileType(QString());
    connect(this, &IDocumentWorker::commitEpubLayout, this,
            [this](const entry::file::EpubLayout &layout) {
                // Kinds without a text layout return null here, and the layout is then ignored.
                // m_kind itself is not checked, so it has to be set before this signal arrives.
                if (TextLayoutKind *layouts = m_kind->textLayout())
                    layouts->commitLayout(layout);
            });
    // Copying the settings and joining the list happen under one lock. A concurrent settings
    // change therefore either comes first and is copied, or comes later and is posted to this
    // worker; none falls in between.
    std::lock_guard lock(g_workerListMutex);
    m_settings = g_globalSettings;
    g_liveWorkers.push_back(this);
}

DocumentWorker::~DocumentWorker()
{
    LOG_DEBUG(lcDocWorker, "DocumentWorker({}) about to shut down, id='{}'",
              static_cast<const void *>(this), m_files.id().toString());
    {
        // Leaving the list comes first, so setGlobalWorkerSettings and interruptAllRenders can no
        // longer reach a worker that is being torn down. The lock is released before the wait
        // below, which may take long.
        std::lock_guard lock(g_workerListMutex);
        std::erase(g_liveWorkers, this);
    }
    m_renderInterrupter.interrupt();
    if (m_thread->isRunning()) {
        LOG_DEBUG(lcDocWorker, "Worker still running at destruction for document {}",
                  m_files.id().toString());
        // A cleanup still in the queue is answered with false here, so whoever listens for its
        // completion hears of it.
        if (m_jobs->queues(JobType::CleanStaleResources))
            Q_EMIT cleanupStaleResourcesCompleted(false);
        requestDeferredCompleted();
        if (m_shutdown.interrupt())
            m_jobs->wake();
        else
            LOG_DEBUG(lcDocWorker, "Already shutting down");
        // The thread works through a reference to this object, so no member may be destroyed
        // before it has ended. The renderer too is dropped only after this wait.
        m_thread->wait();
    }
    m_renderer.reset();
}

// Takes the setup by value, which lets the page map be moved out instead of copied. A setup marked
// as failed can emit the error signals from within this call, so listeners have to be connected
// beforehand to hear them.
void DocumentWorker::applySetup(Setup setup)
{
    m_files = setup.files;
    setVisibleName(setup.visibleName);
    setFileType(setup.fileType);
    m_hasBackingDocument = kindBacksPages(setup.fileType);
    if (TextLayoutKind *layouts = m_kind->textLayout())
        layouts->setLayouts(setup.epubLayout, setup.generatedPdfLayout);
    {
        std::lock_guard lock(m_workerMutex);
        m_pageMap = std::move(setup.pageMap);
    }
    setLoadFailed(setup.loadFailed, setup.loadError);
    m_documentLockHook = setup.pageLock;
    m_pageDirtyHook = setup.clearDirty;
    setPassword(setup.password, setup.passwordTry);
    m_author = setup.author.toQUuid();
    setOrientation(setup.orientation);
}

void DocumentWorker::start()
{
    LOG_DEBUG(lcDocWorker, "DocumentWorker({}) starting, id='{}'", static_cast<const void *>(this),
              m_files.id().toString());
    // Direct, so the page is handled in the emitting thread before the emit returns.
    connect(this, &DocumentWorker::templateChanged, this, &DocumentWorker::onModifiedPageNumber,
            Qt::DirectConnection);
    // Queued, so the slot runs in the thread this object belongs to, whichever thread emitted the
    // signal. Qt timers can only be started from their own thread.
    connect(this, &DocumentWorker::modified, this, &DocumentWorker::startDeferredRequestTimers,
            Qt::QueuedConnection);
    const int storeTimeout = storeTimeoutFromEnvironment();
    LOG_DEBUG(lcDocWorker, "Using store lines timeout of {}ms", storeTimeout);
    // The environment variable changes storeInterval alone; the other three times are fixed.
    m_deferred->setTiming({.thumbnailInterval = 30000,
                           .storeInterval = storeTimeout,
                           .storeMaxWait = 60000,
                           .storeShortInterval = 3000});
    m_thread->setObjectName(QStringLiteral("DocumentWorker"));
    // Started last, so the job loop begins with the connections and timings above in place.
    m_thread->start(QThread::LowestPriority);
}

bool DocumentWorker::isRunning() const
{
    return m_thread->isRunning();
}

bool DocumentWorker::hasBackingDocument() const
{
    // True when either the type given at setup or the present file type has a document behind its
    // pages.
    return m_hasBackingDocument || kindBacksPages(m_fileType);
}

void DocumentWorker::setLoadFailed(bool failed, DocumentIO::LoadErrorType type)
{
    // The exchange tells in one atomic step whether the state changed. Two calls with true in a
    // row emit the errors once; a call with false in between clears the state silently, and the
    // next true emits again.
    if (m_loadFailed.exchange(failed) == failed)
        return;
    if (failed) {
        Q_EMIT errorOccurred();
        Q_EMIT documentError(type);
    }
}

void DocumentWorker::setDocumentError(bool failed, DocumentIO::LoadErrorType error)
{
    setLoadFailed(failed, error);
}

void DocumentWorker::setOrientation(int orientation)
{
    // Any value other than Qt::Horizontal is stored as Qt::Vertical, so 0 becomes vertical as
    // well.
    m_orientation.store(orientation == Qt::Horizontal ? Qt::Horizontal : Qt::Vertical);
}

void DocumentWorker::setPassword(const QString &password, quint64 tried)
{
    // The password and its try number change under one lock, so takePasswordTriedSinceRefusal
    // never compares a number that belongs to another password.
    std::lock_guard lock(m_auxMutex);
    m_password = password;
    m_passwordTry = tried;
}

bool DocumentWorker::takePasswordTriedSinceRefusal()
{
    // A worker that was refused a password (or none) stays while its document is open: a
    // password given again is worth a new load. Told by the try, not by the call: a password
    // given while a load with the one before was still running must not be taken for the
    // one that load was refused.
    std::lock_guard lock(m_auxMutex);
    // With try 3 refused and 3 still current the answer is false. Once setPassword brings try 4 it
    // is true, and the reset makes that answer come once per refusal.
    if (!m_refusedTry || *m_refusedTry == m_passwordTry)
        return false;
    m_refusedTry.reset();
    return true;
}

QString DocumentWorker::password() const
{
    std::lock_guard lock(m_auxMutex);
    return m_password;
}

void DocumentWorker::setVisibleName(const QString &name)
{
    std::lock_guard lock(m_nameMutex);
    m_visibleName = name;
}

QString DocumentWorker::visibleName() const
{
    std::lock_guard lock(m_nameMutex);
    return m_visibleName;
}

void DocumentWorker::onExportCanceled()
{
    m_cancelExport.interrupt();
}

bool DocumentWorker::interruptWork()
{
    m_cancelExport.interrupt();
    // Both interrupters are triggered, but the result tells of the render one alone.
    return m_renderInterrupter.interrupt();
}

DocumentWorkerSettings DocumentWorker::globalWorkerSettings()
{
    std::lock_guard lock(g_workerListMutex);
    return g_globalSettings;
}

void DocumentWorker::setGlobalWorkerSettings(const DocumentWorkerSettings &settings)
{
    std::lock_guard lock(g_workerListMutex);
    g_globalSettings = settings;
    // The lock is held through the whole loop. A worker's destructor needs it to leave the list,
    // so no pointer here can dangle while it is used.
    for (DocumentWorker *worker : g_liveWorkers)
        worker->postGlobalSettings(g_globalSettings);
}

void DocumentWorker::interruptAllRenders()
{
    std::lock_guard lock(g_workerListMutex);
    for (DocumentWorker *worker : g_liveWorkers)
        worker->m_renderInterrupter.interrupt();
}

void DocumentWorker::postGlobalSettings(const DocumentWorkerSettings &settings)
{
    // Only the latest settings matter, so a waiting job with older ones is replaced.
    removePendingJobs(JobType::SetGlobalWorkerSettings, -1, {});
    Job job;
    job.type = JobType::SetGlobalWorkerSettings;
    job.payload = QVariant::fromValue(settings);
    enqueueJob(std::move(job));
    if (isRunning())
        completeJobs();
}

// --- page lookups

int DocumentWorker::pageCount() const
{
    std::lock_guard lock(m_workerMutex);
    return m_pageMap.pageCount();
}

QString DocumentWorker::pageIdAt(int index) const
{
    std::lock_guard lock(m_workerMutex);
    return m_pageMap.pageIdAt(index);
}

int DocumentWorker::pageIndexForId(const QString &pageId) const
{
    std::lock_guard lock(m_workerMutex);
    return m_pageMap.indexOf(pageId);
}

// The caller must hold m_workerMutex. A page object is made on first use and kept in the map, so
// later calls share it. An index outside the map, such as the negative one of an unknown id, gives
// null.
std::shared_ptr<Page> DocumentWorker::pageAtLocked(int index)
{
    if (index < 0 || index >= m_pageMap.pageCount())
        return {};
    std::shared_ptr<Page> page = m_pageMap.loadedPageAt(index);
    if (!page) {
        page = std::make_shared<Page>();
        m_pageMap.setLoadedPageAt(index, page);
    }
    return page;
}

std::shared_ptr<Page> DocumentWorker::pageForId(const QString &pageId)
{
    std::lock_guard lock(m_workerMutex);
    return pageAtLocked(m_pageMap.indexOf(pageId));
}

std::shared_ptr<Page> DocumentWorker::pageAt(int index)
{
    std::lock_guard lock(m_workerMutex);
    return pageAtLocked(index);
}

QStringList DocumentWorker::allPageIds() const
{
    std::lock_guard lock(m_workerMutex);
    return m_pageMap.pageIds();
}

// The result has one entry for each index, in the same order, so callers can match the two lists
// by position. One lock over the loop keeps all entries from the same state of the map.
QStringList DocumentWorker::pageIdsForSearch(const QList<int> &indexes) const
{
    std::lock_guard lock(m_workerMutex);
    QStringList ids;
    for (int index : indexes)
        ids.append(m_pageMap.pageIdAt(index));
    return ids;
}

// Unknown ids are not dropped but keep their place with a negative index: with "a" at 4 and "x"
// unknown, {"a", "x"} gives 4 and then a negative number.
QList<int> DocumentWorker::pagesForSearch(const QStringList &pageIds) const
{
    std::lock_guard lock(m_workerMutex);
    QList<int> indexes;
    for (const QString &id : pageIds)
        indexes.append(m_pageMap.indexOf(id));
    return indexes;
}

QList<int> DocumentWorker::pageRedirections() const
{
    std::lock_guard lock(m_workerMutex);
    return m_pageMap.redirections();
}

QStringList DocumentWorker::templateNames() const
{
    std::lock_guard lock(m_workerMutex);
    return m_pageMap.templates();
}

bool DocumentWorker::pageIdExists(const QString &pageId) const
{
    // An empty id is never looked up; it counts as not existing.
    if (pageId.isEmpty())
        return false;
    std::lock_guard lock(m_workerMutex);
    return m_pageMap.indexOf(pageId) >= 0;
}

bool DocumentWorker::isPageCached(const QString &pageId) const
{
    std::lock_guard lock(m_workerMutex);
    return m_pageMap.cacheCount(pageId) > 0;
}

// The copy is made under the lock, so the caller can read it without the mutex but does not see
// later changes.
PageMap DocumentWorker::pageMapCopy() const
{
    std::lock_guard lock(m_workerMutex);
    return m_pageMap;
}

QString DocumentWorker::templateNameAt(int index) const
{
    return shownTemplateName(m_pageMap, index);
}

bool DocumentWorker::pageHasContent(int index)
{
    const std::shared_ptr<Page> page = pageAt(index);
    if (!page)
        return false;
    LockedPage locked(page);
    // A page whose scene is not loaded counts as having content, since its emptiness is not known
    // here. False therefore means a loaded, empty scene or an index outside the map.
    return !page->hasScene() || page->hasContent();
}
