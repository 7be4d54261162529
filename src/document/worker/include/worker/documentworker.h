#pragma once

// The worker of one open document: a thread with a first-in, first-out queue of jobs
// through which every load, store, merge, edit, render and export of the document's pages
// runs. Callers on any thread queue a job and get its 64-bit id at once (counted from 1, so
// 0 means nothing was queued); every job the thread takes ends with jobCompleted(id).
//
// The object lives on the application's main thread, which constructs, starts and
// destroys it and runs its slots and timers; only run() and the handlers execute on the
// worker thread, which processes its own pending events between jobs only.
//
// Locks, in the order in which they may nest: the process-wide worker-list mutex, the fence
// mutex, the auxiliary mutex (password, pending changes), the deferred lists'
// mutex and the queue mutex. The worker mutex (page map and page objects) is always taken
// alone. A page job takes the page lock first and the document lock inside it.

#include "worker/documentworker-types.h"
#include "worker/documentworkerexportsettings.h"
#include "worker/documentworkersettings.h"
#include "worker/page/page.h"
#include "worker/sceneprovider.h"

#include "entry/documentchapter.h"
#include "entry/documentworker.h"

#include "entryfile/pagemap.h"

#include "scene/render/interrupter.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class DeferredPageJobs;
class DocumentKind;
class DocumentRenderer;
template<typename Job>
class JobQueue;
class PageOperations;
class PageRenders;
class PageResources;
class PageStore;
class QThread;
class SceneAction;

class DocumentWorker : public IDocumentWorker, public SceneProvider
{
    Q_OBJECT
    Q_PROPERTY(int jobQueueSize READ jobQueueSize NOTIFY jobQueueSizeChanged)

public:
    enum class JobType {
        AddPage = 0,
        CallbackOnThread = 1,
        CopyExternalPages = 2,
        CopyPages = 3,
        DeletePages = 4,
        ExportDocument = 5,
        Fence = 6,
        // The document's text laid out anew (a book at a new text size).
        LayOutText = 7,
        LoadTableOfContents = 8,
        MovePages = 9,
        MultipleSceneCallbackOnThread = 10,
        LoadDocument = 11,
        SetGlobalWorkerSettings = 12,
        UpdatePendingPageMap = 13,
        CleanStaleResources = 14,
        RestorePages = 15,
        // Kinds above are page jobs.
        PageJob = 16,
        GenerateThumbnail = 17,
        LoadLines = 18,
        UpdateLines = 19,
        ResolveConflict = 20,
        RedoOnPage = 21,
        StoreLines = 22,
        UndoOnPage = 23,
        RenderTile = 24,
        KeyStroke = 25,
        SetPageTemplate = 26,
        RunAction = 27,
        SceneCallbackOnThread = 28,
        ReleaseCache = 29,
        LastJob = 30,
    };
    Q_ENUM(JobType)

    enum ContentUpdateType { SilentUpdate = 0, ContentUpdate = 1 };
    Q_ENUM(ContentUpdateType)

    using TileRequest = DocumentWorkerTileRequest;
    using KeyStrokeRequest = DocumentWorkerKeyStroke;

    struct Job
    {
        JobType type = JobType::PageJob;
        quint64 id = 0;
        int page = -1;
        QString pageId;
        QVariant payload;
    };

    // Keeps a page's scene in memory while a client shows it.
    struct PageCacheToken
    {
        PageCacheToken(DocumentWorker *worker, QString id) : worker(worker), pageId(std::move(id))
        { }
        ~PageCacheToken();
        QPointer<DocumentWorker> worker;
        QString pageId;
    };

    DocumentWorker();
    ~DocumentWorker() override;

    // The document's description, before start.
    void applySetup(Setup setup);
    void setFiles(const entry::Files &files) { m_files = files; }
    const entry::Files &files() const { return m_files; }
    // Also chooses how the document opens: the kind registered for the type, else the worker's
    // own for a PDF or a notebook.
    void setFileType(const QString &type);
    QString fileType() const { return m_fileType; }
    void setHasBackingDocument(bool backed) { m_hasBackingDocument = backed; }
    bool hasBackingDocument() const;
    void setAuthor(const QUuid &author) { m_author = author; }
    void setLoadFailed(bool failed, DocumentIO::LoadErrorType type);
    bool loadFailed() const { return m_loadFailed.load(); }
    void setPassword(const QString &password, quint64 tried) override;
    QString password() const;
    QString visibleName() const;

    // IDocumentWorker.
    void start() override;
    quint64 requestLoadDocument(DocumentLoadType type) override;
    quint64 requestThreadCallback(std::function<void()> callback) override;
    quint64 requestUpdatePages(const QStringList &pageIds) override;
    quint64 requestMarkPagesForResourceDeletion(const std::vector<QString> &pageIds) override;
    bool requestResolveConflict(const QString &pageId) override;
    quint64 requestCleanStaleResources(const std::vector<QString> &pageIds) override;
    bool completeJobs() override;
    void interrupt() override { interruptWork(); }
    bool pageHasContent(int index) override;
    void setOrientation(int orientation) override;
    void setDocumentError(bool failed, DocumentIO::LoadErrorType error) override;
    void setPendingPageMap(const PageMap &pageMap) override;

    // Queue.
    quint64 enqueueJob(Job job);
    quint64 enqueueJob(JobType type, int page);
    quint64 enqueueJob(JobType type, const QString &pageId);
    void removePendingJobs(JobType type, int page, const QString &pageId);
    void abortJob(quint64 id);
    bool interruptWork();
    int jobQueueSize() const;
    QStringList pendingStorePageIds() const;
    bool isRunning() const;

    // Requests.
    quint64 requestLoadLines(const QString &pageId);
    quint64 requestLoadLines(int page);
    quint64 requestStoreLines(const QString &pageId);
    quint64 requestStoreLines(int page);
    quint64 requestStoreThumbnail(const QString &pageId);
    quint64 requestStoreThumbnail(int page) override;
    quint64 requestReleasePageCache(const QString &pageId);
    quint64 requestRenderTile(const QString &pageId, const TileRequest &request);
    quint64 requestSetTemplate(int page, const QString &templateName) override;
    quint64 requestSetExplicitPaperSize(const QString &pageId, const QSizeF &size) override;
    quint64 requestRunAction(const QString &pageId, std::shared_ptr<SceneAction> action);
    quint64 requestUndo(const QString &pageId);
    quint64 requestRedo(const QString &pageId);
    quint64 requestKeyStroke(const QString &pageId, const KeyStrokeRequest &stroke);
    quint64 requestThreadSceneCallback(const QString &pageId, SceneCallback callback);
    quint64 requestThreadMultipleSceneCallback(MultipleSceneCallback callback);
    template<typename R, typename T>
    quint64 requestBlockingThreadSceneCallback(const QString &pageId,
                                               std::shared_ptr<BlockingQueuedResult<R>> &result,
                                               std::function<T(Scene *)> callback);
    quint64 requestAddPage(int insert, const DocumentWorkerPageSettings &settings) override;
    quint64 requestCopyExternalPages(const entry::Files &source, const QStringList &pageIds,
                                     const QStringList &templates, int position) override;
    quint64 requestCopyPages(const QList<int> &pages, int position) override;
    quint64 requestMovePages(const QList<int> &pages, int position) override;
    quint64 requestDeletePages(const QList<int> &pages) override;
    quint64 requestRestorePages(const QStringList &pageIds, const QStringList &order) override;
    void requestDeferredCompleted() override;
    quint64 requestExportDocument(const DocumentWorkerExportSettings &settings) override;
    quint64 requestLoadTableOfContents() override;
    quint64 enqueuePendingPageMap(const PageMap &pageMap);
    quint64 setEpubLayout(const entry::file::EpubLayout &layout) override;
    std::shared_ptr<PageCacheToken> cachePage(const QString &pageId);

    // Settings shared by all workers.
    static DocumentWorkerSettings globalWorkerSettings();
    static void setGlobalWorkerSettings(const DocumentWorkerSettings &settings);
    // At the program's end, before the workers go one by one: the drawing of every worker is
    // given up, so that no worker's end waits on the PDF engine for another's page that would
    // run to its bound.
    static void interruptAllRenders();
    // The worker thread's copy.
    const DocumentWorkerSettings &settings() const { return m_settings; }

    // Page lookups, any thread.
    int pageCount() const;
    QString pageIdAt(int index) const override;
    int pageIndexForId(const QString &pageId) const;
    std::shared_ptr<Page> pageForId(const QString &pageId);
    std::shared_ptr<Page> pageAt(int index);
    QStringList allPageIds() const;
    QStringList pageIdsForSearch(const QList<int> &indexes) const;
    QList<int> pagesForSearch(const QStringList &pageIds) const;
    QList<int> pageRedirections() const;
    QStringList templateNames() const;
    bool pageIdExists(const QString &pageId) const;
    bool isPageCached(const QString &pageId) const;
    // Worker thread: whether the page's object must stay loaded: a view's cache token holds
    // it, or it has edits that wait for their store or whose store failed.
    bool isPageHeld(const QString &pageId) const;
    // Worker thread: the page table lets the page's object go unless it is held (above); the
    // page's next use makes it anew from its files.
    void releaseUnheldPage(const QString &pageId);
    PageMap pageMapCopy() const;
    // Worker thread; the page map read without the worker mutex.
    QString templateNameAt(int index) const;
    bool isNotebookPage(int index);

    // The pages that callbacks over many pages loaded, and that no view holds, which the
    // worker keeps loaded: the last ones they loaded.
    static constexpr int kWalkedPagesKept = 256;

    // SceneProvider.
    bool isNotebookPage(const QString &pageId) override;
    LockedPage lockedPage(const QString &pageId) override;
    DocumentRenderer *documentRenderer() override { return m_renderer.get(); }
    int documentPageIndex(int index) override;
    QHash<int, int> documentPageIndexes() override;

    // Worker thread: what handlers and tests of handlers call.
    bool ensureRenderer(DocumentLoadType type);
    bool loadLinesForPage(Page &page, int index, const QString &pageId);
    bool loadLinesForPageUnprotected(Page &page, int index, const QString &pageId);
    void initPage(Page &page, int index, const QString &pageId, bool flag);
    bool isPageLandscape(int index);

    // The document lock through the document's hook; acquired when there is none.
    class DocumentLockGuard
    {
    public:
        explicit DocumentLockGuard(DocumentWorker &worker);
        ~DocumentLockGuard();
        DocumentLockGuard(const DocumentLockGuard &) = delete;
        DocumentLockGuard &operator=(const DocumentLockGuard &) = delete;
        bool acquired() const { return m_acquired; }

    private:
        DocumentWorker &m_worker;
        bool m_acquired = false;
    };

public Q_SLOTS:
    void onExportCanceled() override;
    void setVisibleName(const QString &name) override;
    // stroke: the edit added a stroke, which is stored within a short delay of it.
    void onModifiedPageId(const QString &pageId, bool stroke = false);
    void onModifiedPageNumber(int pageNumber);

Q_SIGNALS:
    void pageLinesReady(int pageNum);
    void setCurrentLayer(int layer);
    void pageStatusChanged(QString id, Page::Status status);
    void pageCountChanged(int pageCount);
    void templateChanged(int page, QString templateName);
    void tileReady(qulonglong jobId, QString pageId, QImage image);
    void lockedByPassword(bool locked);
    void jobQueueSizeChanged(int jobQueueSize);

private Q_SLOTS:
    void startDeferredRequestTimers();
    void doSetPageCount(int pageCount);

private:
    class Thread;
    friend class Thread;

    // Queue and thread.
    void run();
    void processJob(const Job &job);
    void processPageJob(const Job &job);
    void deferStore(const QString &pageId);
    void updatePendingChanges();
    void postGlobalSettings(const DocumentWorkerSettings &settings);
    std::shared_ptr<Page> pageAtLocked(int index);

    // Pages.
    void doReleaseCache(Page &page, int index, const QString &pageId);
    // Lets go of the pages that callbacks over many pages loaded and nothing else holds, but
    // the last `kept` of them.
    void releasePassingPages(int kept);
    // Under the worker mutex, with the pages whose stores are pending.
    bool isPageHeldLocked(const QString &pageId, const QStringList &pendingStores) const;

    // The page map.
    void doSetPageTemplate(Page &page, int index, const QString &pageId, const QString &name);
    void doUpdatePageMap();

    // Resources.
    bool doCleanStaleResources(const QStringList &pageIds);

    // Renderer.
    std::unique_ptr<DocumentRenderer> createRenderer(const QString &type);
    void setupRenderer(DocumentRenderer &renderer, const QString &password);
    // Whether a password was given since the last load was refused one: then it is worth a
    // new load rather than the remembered failure.
    bool takePasswordTriedSinceRefusal();
    void reportLoadFailure(DocumentIO::LoadErrorType error);

    // Rendering, export, EPUB and contents.
    void doExportDocument(const DocumentWorkerExportSettings &settings);
    void doLayOutText();
    void doLoadTableOfContents();

    // Scene edits.
    void doRunAction(Page &page, int index, const QString &pageId,
                     const std::shared_ptr<SceneAction> &action);
    void doUndoRedo(Page &page, int index, const QString &pageId, bool undo);
    void doKeyStroke(Page &page, int index, const QString &pageId, const KeyStrokeRequest &stroke);

    // Document description.
    entry::Files m_files;
    QString m_visibleName;
    mutable std::mutex m_nameMutex;
    QString m_fileType;
    bool m_hasBackingDocument = false;
    std::atomic<int> m_orientation {Qt::Vertical};
    QUuid m_author;
    PageLockCallback m_documentLockHook;
    ClearDirtyCallback m_pageDirtyHook;
    std::atomic<bool> m_loadFailed {false};

    // Settings copy, worker thread.
    DocumentWorkerSettings m_settings;

    // Page map and pages, under the worker mutex.
    mutable std::mutex m_workerMutex;
    PageMap m_pageMap;
    std::optional<PageMap> m_pendingPageMap;

    // The queue, the running job and the fences.
    std::unique_ptr<JobQueue<Job>> m_jobs;

    // The stores and thumbnails that wait for edits to pause.
    std::unique_ptr<DeferredPageJobs> m_deferred;

    // Under the auxiliary mutex.
    mutable std::mutex m_auxMutex;
    QString m_password;
    // The document's number of the try that gave m_password.
    quint64 m_passwordTry = 0;
    // The try whose password the failed load was refused; none while the last load was not
    // refused a password.
    std::optional<quint64> m_refusedTry;
    bool m_pendingChanges = false;

    // Cancellation.
    Interrupter m_shutdown {QStringLiteral("DocumentWorker_shutdown")};
    Interrupter m_renderInterrupter {QStringLiteral("document render")};
    Interrupter m_cancelExport {QStringLiteral("DocumentWorker_cancelExport")};

    // How the document opens, what its renderer and its kind ask of the worker, and the
    // renderer.
    std::unique_ptr<DocumentKind> m_kind;
    class KindHost;
    std::unique_ptr<KindHost> m_kindHost;
    std::unique_ptr<DocumentRenderer> m_renderer;

    // The pictures of pages: tiles, export backgrounds, thumbnails.
    class RenderHost;
    std::unique_ptr<RenderHost> m_renderHost;
    std::unique_ptr<PageRenders> m_renders;

    // Loads, stores, reloads and merges of pages.
    class PageStoreHost;
    std::unique_ptr<PageStoreHost> m_pageHost;
    std::unique_ptr<PageStore> m_pages;
    // Worker thread only.
    std::unique_ptr<PageResources> m_resources;
    // Pages added, copied, moved, deleted and brought back.
    class PageOperationsHost;
    std::unique_ptr<PageOperationsHost> m_pageOpsHost;
    std::unique_ptr<PageOperations> m_pageOps;
    // Worker thread only. A callback over many pages (a search of every page) loads them one
    // after another: the pages it loaded that no view holds are let go but the last
    // kWalkedPagesKept, as each page's scene takes kilobytes and a document may have
    // 100,000 pages; a notebook of a few hundred pages is searched again without reading
    // its pages anew. Oldest first.
    bool m_overManyPages = false;
    QStringList m_passingPages;

    std::unique_ptr<Thread> m_thread;
};

template<typename R, typename T>
quint64
DocumentWorker::requestBlockingThreadSceneCallback(const QString &pageId,
                                                   std::shared_ptr<BlockingQueuedResult<R>> &result,
                                                   std::function<T(Scene *)> callback)
{
    std::shared_ptr<BlockingQueuedResult<R>> holder = result;
    SceneCallback wrapper = [holder, callback = std::move(callback)](Scene *scene) {
        if (!callback)
            return false;
        T value = callback(scene);
        std::lock_guard lock(holder->mutex);
        holder->result = std::move(value);
        holder->done = true;
        holder->condition.notify_all();
        return false;
    };
    // Also runs when the job is dropped, which can happen on the caller's own thread while
    // the request is refused: the caller must not hold the mutex while it posts.
    std::function<void()> unlock = [holder] {
        std::lock_guard lock(holder->mutex);
        holder->done = true;
        holder->condition.notify_all();
    };
    auto call = std::make_shared<SceneCallbackWithUnlock>(std::move(wrapper), std::move(unlock));
    return requestThreadSceneCallback(pageId, [call](Scene *scene) { return (*call)(scene); });
}

// The caller's side of a blocking scene callback: an empty answer after the timeout, or
// when the job is dropped.
template<typename R>
std::optional<R> blockingSceneCallback(DocumentWorker &worker, const QString &pageId,
                                       std::function<R(Scene *)> callback, int timeoutMs)
{
    auto result = std::make_shared<BlockingQueuedResult<R>>();
    worker.requestBlockingThreadSceneCallback<R, R>(pageId, result, std::move(callback));
    if (timeoutMs <= 0)
        return std::nullopt;
    std::unique_lock lock(result->mutex);
    const bool done = result->condition.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                 [&result] { return result->done; });
    if (done && result->result)
        return result->result;
    return std::nullopt;
}
