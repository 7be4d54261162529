// The request functions: each builds one job, queues it and returns its id at once.

#include "worker/documentworker.h"

#include "worker/documentkind.h"
#include "worker/textlayoutkind.h"

#include "../page/page-log.h"
#include "deferredpagejobs.h"
#include "docworker-text.h"
#include "pageresources.h"
#include "pagestore.h"

#include "scene/actions/sceneaction.h"
#include "scene/model/scene.h"

#include "shared/log.h"

namespace {

QString pageListText(const std::vector<QString> &ids)
{
    QStringList list;
    for (const QString &id : ids)
        list.append(id);
    return shortListText(list, 4, QStringLiteral("pages"));
}

// The payload is stored under the type T, and processJob has to read it as that same type. A
// mismatch isn't reported: the variant would just give a default value, such as an empty list.
template<typename T>
DocumentWorker::Job makeJob(DocumentWorker::JobType type, int page, QString pageId, T payload)
{
    DocumentWorker::Job job;
    job.type = type;
    job.page = page;
    job.pageId = std::move(pageId);
    job.payload = QVariant::fromValue(std::move(payload));
    return job;
}

} // namespace

quint64 DocumentWorker::requestLoadLines(const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, "Request(LoadLines): pageId={}", pageId);
    return enqueueJob(JobType::LoadLines, pageId);
}

quint64 DocumentWorker::requestLoadLines(int page)
{
    LOG_DEBUG(lcDocWorker, "Request(LoadLines): page={}", page);
    return enqueueJob(JobType::LoadLines, page);
}

// Replaces what is waiting for this page: its entry on the deferred list and any store already
// queued. One store is enough, since it writes the page as it is when the job runs.
quint64 DocumentWorker::requestStoreLines(const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, "Request(StoreLines): page={}", pageId);
    m_deferred->take(DeferredPageJobs::Kind::Store, pageId);
    removePendingJobs(JobType::StoreLines, -1, pageId);
    return enqueueJob(JobType::StoreLines, pageId);
}

// The index is turned into an id right away, so the store follows the page even if pages move
// before it runs. 0 means that nothing was queued.
quint64 DocumentWorker::requestStoreLines(int page)
{
    const QString pageId = pageIdAt(page);
    if (pageId.isEmpty()) {
        LOG_WARNING(lcDocWorker, "Request(StoreLines): invalid page={}", page);
        return 0;
    }
    return requestStoreLines(pageId);
}

// Works like requestStoreLines: the entry on the deferred list and older queued thumbnails of the
// page give way to the new job.
quint64 DocumentWorker::requestStoreThumbnail(const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, "Request(StoreThumbnail): pageId = {} ", pageId);
    m_deferred->take(DeferredPageJobs::Kind::Thumbnail, pageId);
    removePendingJobs(JobType::GenerateThumbnail, -1, pageId);
    return enqueueJob(JobType::GenerateThumbnail, pageId);
}

quint64 DocumentWorker::requestStoreThumbnail(int page)
{
    const QString pageId = pageIdAt(page);
    if (pageId.isEmpty()) {
        LOG_WARNING(lcDocWorker, "Request(StoreThumbnail): invalid page={}", page);
        return 0;
    }
    return requestStoreThumbnail(pageId);
}

// Queues an update for those pages that someone holds a cache token for, and skips unknown and
// uncached ones. The result is the id of the last job, or 0 if there is none: of three ids with
// one unknown and one uncached, a single job is queued and its id returned.
quint64 DocumentWorker::requestUpdatePages(const QStringList &pageIds)
{
    LOG_INFO(lcDocWorker, "Request(UpdatePages)");
    QStringList kept;
    {
        std::lock_guard lock(m_workerMutex);
        for (const QString &id : pageIds) {
            const int index = m_pageMap.indexOf(id);
            if (index < 0)
                LOG_WARNING(lcDocWorker, "Unable to find pageNo for id: {}", id);
            else if (m_pageMap.cacheCount(id) > 0)
                kept.append(id);
            else
                LOG_INFO(lcDocWorker, "Skipping uncached page {} {}", id, index);
        }
    }
    quint64 last = 0;
    // Queued after the mutex is released; the list of ids was settled while it was held.
    for (const QString &id : std::as_const(kept)) {
        LOG_INFO(lcDocWorker, " adding job for page {}", id);
        last = enqueueJob(JobType::UpdateLines, id);
    }
    return last;
}

// The answer tells whether the page exists now, not whether the conflict was resolved. The page
// can still go before the job runs, and processPageJob then drops it.
bool DocumentWorker::requestResolveConflict(const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, "Request(ResolveConflict)");
    if (pageIndexForId(pageId) < 0) {
        LOG_WARNING(lcDocWorker, " - resolveConflict: Unable to resolve pageNo for id {}", pageId);
        return false;
    }
    enqueueJob(JobType::ResolveConflict, pageId);
    return true;
}

quint64 DocumentWorker::requestReleasePageCache(const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, "Request(ReleaseCache)");
    return enqueueJob(JobType::ReleaseCache, pageId);
}

quint64 DocumentWorker::requestRenderTile(const QString &pageId, const TileRequest &request)
{
    LOG_DEBUG(lcDocWorker, "Request(RenderTile): page={}", pageId);
    return enqueueJob(makeJob(JobType::RenderTile, -1, pageId, request));
}

// The page is given by index, so the template goes to the page at that position when the job runs.
quint64 DocumentWorker::requestSetTemplate(int page, const QString &templateName)
{
    LOG_DEBUG(lcDocWorker, "Request(SetTemplate): page={}, template={}", page, templateName);
    return enqueueJob(makeJob(JobType::SetPageTemplate, page, {}, templateName));
}

quint64 DocumentWorker::requestRunAction(const QString &pageId, std::shared_ptr<SceneAction> action)
{
    LOG_DEBUG(lcDocWorker, "Request(RunAction): page={}", pageId);
    return enqueueJob(makeJob(JobType::RunAction, -1, pageId, std::move(action)));
}

quint64 DocumentWorker::requestUndo(const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, "Request(Undo): page={}", pageId);
    return enqueueJob(JobType::UndoOnPage, pageId);
}

quint64 DocumentWorker::requestRedo(const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, "Request(Redo): page={}", pageId);
    return enqueueJob(JobType::RedoOnPage, pageId);
}

quint64 DocumentWorker::requestKeyStroke(const QString &pageId, const KeyStrokeRequest &stroke)
{
    // The typed text stays out of the log.
    LOG_DEBUG(lcDocWorker, "Request(KeyStroke): page={}, key={:x}", pageId, stroke.key);
    return enqueueJob(makeJob(JobType::KeyStroke, -1, pageId, stroke));
}

// The callback runs later, on the worker thread, with the page locked and its lines loaded. What
// it captures has to live until then. If it returns true, the scene's changes are flushed.
quint64 DocumentWorker::requestThreadSceneCallback(const QString &pageId, SceneCallback callback)
{
    LOG_DEBUG(lcDocWorker, "Request(ThreadSceneCallback): {}", pageId);
    return enqueueJob(makeJob(JobType::SceneCallbackOnThread, -1, pageId, std::move(callback)));
}

quint64 DocumentWorker::requestSetExplicitPaperSize(const QString &pageId, const QSizeF &size)
{
    // False: the size change is stored with the page's next store, not by this job.
    return requestThreadSceneCallback(pageId, [size](Scene *scene) {
        if (scene)
            scene->setExplicitPaperSize(size);
        return false;
    });
}

// The callback is given the worker and fetches its pages through it. Pages that lockedPage loads
// for it are released again as it moves on, unless they are held.
quint64 DocumentWorker::requestThreadMultipleSceneCallback(MultipleSceneCallback callback)
{
    LOG_DEBUG(lcDocWorker, "Request(ThreadMultipleSceneCallback)");
    return enqueueJob(makeJob(JobType::MultipleSceneCallbackOnThread, -1, {}, std::move(callback)));
}

quint64 DocumentWorker::requestThreadCallback(std::function<void()> callback)
{
    LOG_DEBUG(lcDocWorker, "Request(ThreadCallback)");
    // The wrapping in ThreadCallback gives the payload the exact type that processJob asks for.
    return enqueueJob(
        makeJob(JobType::CallbackOnThread, -1, {}, ThreadCallback(std::move(callback))));
}

// Only marks the pages, on the worker thread and with its own copy of the ids. What is marked is
// deleted when run ends, provided the document lock can be had.
quint64 DocumentWorker::requestMarkPagesForResourceDeletion(const std::vector<QString> &pageIds)
{
    return requestThreadCallback([this, pageIds] {
        for (const QString &id : pageIds)
            m_resources->setMarkedForDeletion(id, true);
    });
}

// The position travels in the job's page field, as a new page has no id yet.
quint64 DocumentWorker::requestAddPage(int insert, const DocumentWorkerPageSettings &settings)
{
    LOG_DEBUG(lcDocWorker, "Request(AddPage): insert={}", insert);
    return enqueueJob(makeJob(JobType::AddPage, insert, {}, settings));
}

quint64 DocumentWorker::requestCopyExternalPages(const entry::Files &source,
                                                 const QStringList &pageIds,
                                                 const QStringList &templates, int position)
{
    LOG_DEBUG(lcDocWorker, "Request(CopyExternalPages) {} {} {} {}", source.documentFilePrefix(),
              pageIds, templates, position);
    // Edits still on the deferred list become queued jobs before the copy is queued, rather than
    // waiting on the list while the pages change.
    requestDeferredCompleted();
    return enqueueJob(makeJob(JobType::CopyExternalPages, -1, {},
                              DocumentWorkerExternalCopy {source, pageIds, templates, position}));
}

quint64 DocumentWorker::requestCopyPages(const QList<int> &pages, int position)
{
    LOG_DEBUG(lcDocWorker, "Request(CopyPages) {} {}", intListText(pages), position);
    // As for external pages, waiting edits are queued ahead of the copy; the move and the deletion
    // below do the same.
    requestDeferredCompleted();
    return enqueueJob(
        makeJob(JobType::CopyPages, -1, {}, DocumentWorkerPageLists {pages, position}));
}

quint64 DocumentWorker::requestMovePages(const QList<int> &pages, int position)
{
    LOG_DEBUG(lcDocWorker, "Request(MovePages) {} {}", intListText(pages), position);
    requestDeferredCompleted();
    return enqueueJob(
        makeJob(JobType::MovePages, -1, {}, DocumentWorkerPageLists {pages, position}));
}

quint64 DocumentWorker::requestDeletePages(const QList<int> &pages)
{
    LOG_DEBUG(lcDocWorker, "Request(DeletePages) {}", intListText(pages));
    requestDeferredCompleted();
    return enqueueJob(makeJob(JobType::DeletePages, -1, {}, pages));
}

quint64 DocumentWorker::requestRestorePages(const QStringList &pageIds, const QStringList &order)
{
    LOG_DEBUG(lcDocWorker, "Request(RestorePages) {} pages, order of {}", pageIds.size(),
              order.size());
    return enqueueJob(
        makeJob(JobType::RestorePages, -1, {}, DocumentWorkerPageRestore {pageIds, order}));
}

quint64 DocumentWorker::requestExportDocument(const DocumentWorkerExportSettings &settings)
{
    LOG_DEBUG(lcDocWorker, "request(ExportDocument), type={}", static_cast<int>(settings.type));
    // Takes back the cancelling of an earlier export, which would otherwise still be set when this
    // one starts. It is done as the export is requested, not in processJob, which runs it later.
    m_cancelExport.clearInterruption();
    return enqueueJob(makeJob(JobType::ExportDocument, -1, {}, settings));
}

// The load type travels as a plain int, which processJob casts back to the enum.
quint64 DocumentWorker::requestLoadDocument(DocumentLoadType type)
{
    LOG_DEBUG(lcDocWorker, "Request(LoadDocument):");
    return enqueueJob(makeJob(JobType::LoadDocument, -1, {}, static_cast<int>(type)));
}

quint64 DocumentWorker::requestLoadTableOfContents()
{
    LOG_DEBUG(lcDocWorker, "requestLoadTableOfContents");
    return enqueueJob(JobType::LoadTableOfContents, -1);
}

// The ids are put into a QStringList because processJob reads the payload with toStringList.
quint64 DocumentWorker::requestCleanStaleResources(const std::vector<QString> &pageIds)
{
    LOG_DEBUG(lcDocWorker, "Request to clean up resources for pages: {}", pageListText(pageIds));
    QStringList ids;
    for (const QString &id : pageIds)
        ids.append(id);
    return enqueueJob(makeJob(JobType::CleanStaleResources, -1, {}, ids));
}

void DocumentWorker::setPendingPageMap(const PageMap &pageMap)
{
    enqueuePendingPageMap(pageMap);
}

// The map is kept in a member instead of the job. A second call before the job has run therefore
// replaces the first map.
quint64 DocumentWorker::enqueuePendingPageMap(const PageMap &pageMap)
{
    LOG_DEBUG(lcDocWorker, " setting pending pagemap");
    {
        std::lock_guard lock(m_workerMutex);
        m_pendingPageMap = pageMap;
    }
    return enqueueJob(JobType::UpdatePendingPageMap, -1);
}

// Keeps a page loaded for as long as the returned token lives. Each token stands for one retain in
// the page map, which its destructor asks to have released. An unknown id gives null and retains
// nothing.
std::shared_ptr<DocumentWorker::PageCacheToken> DocumentWorker::cachePage(const QString &pageId)
{
    std::lock_guard lock(m_workerMutex);
    if (!m_pageMap.retainPage(pageId)) {
        LOG_WARNING(lcDocWorker, "cachePage: invalid page id, {}", pageId);
        return nullptr;
    }
    LOG_DEBUG(lcDocWorker, "cachePage: page={}, id={}", m_pageMap.indexOf(pageId), pageId);
    return std::make_shared<PageCacheToken>(this, pageId);
}

DocumentWorker::PageCacheToken::~PageCacheToken()
{
    // A token can outlive its worker; there is nothing to release then.
    if (!worker) {
        LOG_DEBUG(lcDocWorker, "Request(ReleaseCache): worker has gone away");
        return;
    }
    // The waiting edits are queued for their store before the release of the page is queued.
    worker->requestDeferredCompleted();
    worker->requestReleasePageCache(pageId);
}

// Gives up one retain of a page, on the worker thread and with the page locked by processPageJob.
// With two tokens out, the count is 2, so a waiting store stays on the list and the page stays
// loaded; with the last one, the edits are stored first and then the page goes.
void DocumentWorker::doReleaseCache(Page &page, int index, const QString &pageId)
{
    bool last = false;
    {
        std::lock_guard lock(m_workerMutex);
        last = m_pageMap.cacheCount(pageId) == 1;
    }
    // Edits made before the last token went still wait for their deferred store, which would
    // load the page anew from its file and find them gone: they are stored while the page is
    // still here. A page whose store fails is back on the list and stays loaded for it.
    const bool storePending = last && m_deferred->take(DeferredPageJobs::Kind::Store, pageId);
    const bool unstored = storePending && !m_pages->store(page, index, pageId);
    // Taken anew, as the store ran without it. cachePage may have handed out a token in the
    // meantime, so it is the result of releaseRetain that decides about the page, not the count
    // read above.
    std::lock_guard lock(m_workerMutex);
    LOG_DEBUG(lcDocWorker, " -> doReleaseCache: page={}, id={}, {}", index, pageId,
              last ? "releasing" : "keeping");
    if (m_pageMap.releaseRetain(pageId) && !unstored)
        m_pageMap.releaseLoadedPage(pageId);
}

// Hands a new layout to the kind and queues a fresh text layout if one is needed. It returns 0
// when no job is queued: for a kind without text layout, an unchanged layout, a worker that isn't
// running, or a change of the Printed sort.
quint64 DocumentWorker::setEpubLayout(const entry::file::EpubLayout &layout)
{
    TextLayoutKind *layouts = m_kind->textLayout();
    // The kind gets the new layout even if the worker isn't running, since this comes before that
    // check.
    const TextLayoutKind::LayoutChange change = layouts
        ? layouts->changeLayout(layout, m_settings.runningOnDevice)
        : TextLayoutKind::LayoutChange::None;
    if (change == TextLayoutKind::LayoutChange::None)
        return 0;
    LOG_DEBUG(lcDocWorker, "setEpubLayout");
    if (!isRunning())
        return 0;
    // A layout job still waiting is dropped in favour of the one queued below, and rendering under
    // way is interrupted, as it draws the text in its old layout.
    removePendingJobs(JobType::LayOutText, -1, {});
    m_renderInterrupter.interrupt();
    Q_EMIT epubLayoutProgressChanged(-1.0);
    if (change == TextLayoutKind::LayoutChange::Printed)
        return 0;
    return enqueueJob(JobType::LayOutText, -1);
}
