// The document's kind, the renderer it opens (built on demand) and what the worker does with
// every renderer, the set-up every page scene gets, and the page access the worker gives
// renderers and callbacks.

#include "worker/documentworker.h"

#include "worker/documentkind.h"
#include "worker/documentrenderer.h"
#include "worker/notebookbackgroundrenderer.h"
#include "worker/pdfrenderer.h"
#include "worker/registries.h"

#include "documentsceneadaptor.h"
#include "documentworker-kindhost.h"

#include "docworker-template.h"
#include "docworker-thread.h"
#include "pagestore.h"

#include "../page/page-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/model/scene.h"

#include "shared/log.h"

#include <QThread>

#include <cmath>

namespace {

// Whether the newest undo step put a stroke on the page (after a push or a redo of it).
bool addsAStroke(const SceneActionStack &stack)
{
    // The cast yields null for an empty stack as well as for any other kind of action, and both
    // answer false.
    const auto *added = dynamic_cast<const SceneAddItemActionCrdt *>(stack.lastAction().get());
    return added && added->item() && added->item()->type() == SceneItem::Line;
}

// Works out the first extended area of a page: a square around the paper with a margin of at least
// 468 on each side, widened where the content reaches further. Paper of (-936, 0, 1872, 1404) has
// an extent of 1872, hence margins of 468 at the sides and 702 above and below, and gives (-1404,
// -702, 2808, 2808).
QRectF initialPdfContentRect(Scene &scene, bool hasPrimary)
{
    // Brings the bounds up to date before boundingRect is read below; old ones could leave content
    // outside the area.
    scene.updateBoundingRects(Scene::Items);
    QRectF paper;
    if (hasPrimary) {
        paper = scene.primaryContentRect();
    } else {
        const QSizeF explicitSize = scene.explicitPaperSize();
        // The explicit size is used turned, its height as the width, and centred on x = 0. A size
        // of 1404 by 1872 gives (-936, 0, 1872, 1404), the same as the default for an empty size.
        paper = explicitSize.isEmpty()
            ? QRectF(-936, 0, 1872, 1404)
            : QRectF(-explicitSize.height() / 2, 0, explicitSize.height(), explicitSize.width());
    }
    const QRectF bounds = scene.boundingRect();
    const double extent = std::max({paper.width(), paper.height(), 1404.0});
    const double horizontal = (extent - paper.width()) * 0.5 + 468;
    const double vertical = (extent - paper.height()) * 0.5 + 468;
    double left = paper.left() - horizontal;
    double right = paper.right() + horizontal;
    double top = paper.top() - vertical;
    double bottom = paper.bottom() + vertical;
    if (left > bounds.left() || right < bounds.right()) {
        // Both sides grow by the larger overhang, which keeps the area centred, but by no more
        // than one paper width. With right at 1404 and content up to 2000, each side moves out by
        // 596.
        const double grow
            = std::min(std::max(bounds.right() - right, left - bounds.left()), paper.width());
        left -= grow;
        right += grow;
    }
    // Unlike the sides, top and bottom grow separately, each by at most one paper height.
    if (top > bounds.top())
        top -= std::min(paper.height(), top - bounds.top());
    if (bottom < bounds.bottom())
        bottom += std::min(paper.height(), bounds.bottom() - bottom);
    // Rounded outwards, so that no fraction of the area is cut off: -10.5 to 10.5 becomes -11 to
    // 11, a width of 22.
    return QRectF(std::floor(left), std::floor(top), std::ceil(right) - std::floor(left),
                  std::ceil(bottom) - std::floor(top));
}

} // namespace

// Picks the kind from the registry first, then falls back to the built-in PDF kind and, for any
// other type, to the notebook kind. The kind is thus set after this call even for an unknown type,
// which ensureRenderer and initPage rely on, as they use it without a check.
void DocumentWorker::setFileType(const QString &type)
{
    m_fileType = type;
    m_kind = documentKindRegistry.contains(type) ? documentKindRegistry.create(type) : nullptr;
    if (m_kind)
        return;
    const QStringView pdf
        = entry::kinds::qs(entry::kinds::fileKind(PdfDocumentKind::fileType).key.value);
    if (type == pdf)
        m_kind = std::make_unique<PdfDocumentKind>();
    else
        m_kind = std::make_unique<NotebookDocumentKind>();
}

std::unique_ptr<DocumentRenderer> DocumentWorker::createRenderer(const QString &type)
{
    std::unique_ptr<DocumentRenderer> renderer = rendererRegistry.create(type);
    if (!renderer) {
        LOG_WARNING(lcDocWorker, "no renderer possible for file type: {}", type);
        return nullptr;
    }
    renderer->setFiles(m_files);
    renderer->setHost(m_kindHost.get());
    renderer->memoryCheck = m_settings.hasEnoughMemory;
    // An interruption left from earlier work would otherwise stay set for the new renderer, and
    // ensureRenderer would take a real load failure for an aborted load and not report it.
    m_renderInterrupter.clearInterruption();
    renderer->activeInterrupter = &m_renderInterrupter;
    return renderer;
}

void DocumentWorker::setupRenderer(DocumentRenderer &renderer, const QString &password)
{
    renderer.setFiles(m_files);
    // The password of the try the load answers, even where one given since reached the
    // renderer as it was made.
    renderer.setPassword(password);
    // Direct, so that the page map has its new size before the renderer's emit returns, on the
    // thread that loads.
    connect(&renderer, &DocumentRenderer::pageCountChanged, this, &DocumentWorker::doSetPageCount,
            Qt::DirectConnection);
}

// The flag is set before the signals, so that a slot asking for the document again already finds
// the failure recorded.
void DocumentWorker::reportLoadFailure(DocumentIO::LoadErrorType error)
{
    m_loadFailed.store(true);
    Q_EMIT errorOccurred();
    Q_EMIT documentError(error);
}

// Opens the document on first need; later calls find the renderer and return at once. A failed
// load is remembered, so that page jobs, which pass NotIfPreviouslyFailed, don't try the file
// again one after another. True means that m_renderer is set.
bool DocumentWorker::ensureRenderer(DocumentLoadType type)
{
    if (m_renderer) {
        // An explicit load of a document already open still gets its success signal, as whoever
        // asked may be waiting for one.
        if (type == DocumentLoadType::Unconditional)
            Q_EMIT loadingSucceeded();
        return true;
    }
    if (m_loadFailed.load()) {
        // A password given since the last refusal opens the way for a new try, even for callers
        // that don't want to repeat a failed load.
        if (takePasswordTriedSinceRefusal())
            m_loadFailed.store(false);
        else if (type == DocumentLoadType::NotIfPreviouslyFailed)
            return false;
    }
    DocumentLockGuard guard(*this);
    if (!guard.acquired()) {
        LOG_WARNING(lcDocWorker, "failed to acquire lock during renderer construction");
        return false;
    }
    // The password and the try that gave it, together: the refusal names the try it answers,
    // so that the document takes no refusal of an earlier password for that of a later one.
    QString password;
    quint64 tried = 0;
    {
        std::lock_guard lock(m_auxMutex);
        password = m_password;
        tried = m_passwordTry;
    }
    LOG_DEBUG(lcDocWorker, "    creating document renderer for {}", m_fileType);
    std::unique_ptr<DocumentRenderer> renderer = m_kind->open(*m_kindHost, type);
    if (!renderer)
        return false;
    setupRenderer(*renderer, password);
    bool passwordRejected = false;
    // The lambda refers to a local variable. That holds because the connection is direct, so it
    // runs within initialize, and because it is cut before this function returns, while the
    // renderer lives on.
    const QMetaObject::Connection rejected = connect(
        renderer.get(), &DocumentRenderer::invalidPassword, this,
        [&passwordRejected] { passwordRejected = true; }, Qt::DirectConnection);
    const bool ok = renderer->initialize();
    m_kind->opened(ok);
    disconnect(rejected);
    if (ok) {
        QVariantMap metadata = renderer->metadata();
        m_kind->addMetadata(metadata);
        m_renderer = std::move(renderer);
        if (!metadata.isEmpty())
            Q_EMIT documentMetadataAvailable(metadata);
        Q_EMIT loadingSucceeded();
        return true;
    }
    // Asked before the reset, since the interrupter is reached through the renderer. An aborted
    // load records no failure, so it doesn't stand in the way of a later try.
    const bool aborted = renderer->activeInterrupter->isInterrupted();
    renderer.reset();
    if (aborted)
        return false;
    {
        std::lock_guard lock(m_auxMutex);
        // A failure for another reason clears the refused try, so that an older refusal isn't
        // taken for the cause.
        m_refusedTry = passwordRejected ? std::optional<quint64>(tried) : std::nullopt;
    }
    if (passwordRejected) {
        m_loadFailed.store(true);
        Q_EMIT errorOccurred();
        Q_EMIT passwordRefused(tried);
    } else {
        reportLoadFailure(m_kind->loadError(*m_kindHost));
    }
    return false;
}

// Fits the page map to the count that the renderer reports. A count of 0 is raised to 1, so a
// document has at least one page. The map is copied under the mutex and the signals go out after
// it, so slots can use the worker's page functions.
void DocumentWorker::doSetPageCount(int pageCount)
{
    LOG_DEBUG(lcDocWorker, " -> doSetPageCount({})", pageCount);
    PageMap copy;
    int count = 0;
    {
        std::lock_guard lock(m_workerMutex);
        m_pageMap.resizePages(std::max(pageCount, 1), hasBackingDocument());
        copy = m_pageMap;
        count = m_pageMap.pageCount();
    }
    Q_EMIT pageMapChanged(copy);
    Q_EMIT pageCountChanged(count);
    Q_EMIT pagesChanged();
}

// Prepares the scene of a page for use, in an order that matters: the primary rectangle comes
// before the extended one, which is derived from it, and the status turns to ready at the end.
void DocumentWorker::initPage(Page &page, int index, const QString &pageId, bool flag)
{
    LOG_DEBUG(lcDocWorker, "    initPage: {} id: {}", index, pageId);
    Scene &scene = page.scene();
    scene.setAuthor(m_author, m_settings.runningOnDevice, flag);
    scene.setNotePage(isNotebookPage(index));
    scene.setMaxWidth(m_settings.maxTextWidth);
    const int backingPage = hasBackingDocument() ? documentPageIndex(index) : -1;
    bool hasPrimary = false;
    if (backingPage >= 0 && m_renderer) {
        const QSizeF size = m_renderer->pageSize(backingPage);
        // Centred on x = 0 with its top at 0: a page of 1404 by 1872 becomes (-702, 0, 1404,
        // 1872).
        scene.setPrimaryContentRect(QRectF(-size.width() / 2, 0, size.width(), size.height()));
        hasPrimary = true;
        scene.setForeignLayer(
            std::make_unique<DocumentSceneAdaptor>(this, backingPage, !m_settings.runningOnDevice));
    }
    // An extended area that the scene already has is kept; only an empty one is worked out.
    if (!isNotebookPage(index) && m_kind->widensPages() && scene.extendedContentRect().isEmpty())
        scene.setExtendedContentRect(initialPdfContentRect(scene, hasPrimary));
    // Every edit marks the page for a deferred store and thumbnail.
    QObject::disconnect(scene.actionStack(), nullptr, this, nullptr);
    // A scene can be set up more than once. Without the disconnect above, each further set-up
    // would add a connection and an edit would be noted several times.
    SceneActionStack *stack = scene.actionStack();
    // The plain pointer to the stack holds, since the connection ends with the stack. Being
    // direct, the slot looks at the newest action before the edit goes on.
    connect(
        stack, &SceneActionStack::changed, this,
        [this, pageId, stack] { onModifiedPageId(pageId, addsAStroke(*stack)); },
        Qt::DirectConnection);
    applyPageTemplate(scene, m_settings, templateNameAt(index));
    m_pages->setStatus(page, index, pageId, {Page::StatusCode::Ready, {}});
}

// Also true for an index outside the map, as documentPageIndex gives -1 for it.
bool DocumentWorker::isNotebookPage(int index)
{
    return !hasBackingDocument() || documentPageIndex(index) < 0;
}

bool DocumentWorker::isNotebookPage(const QString &pageId)
{
    return isNotebookPage(pageIndexForId(pageId));
}

// The backing page's own size decides where there is one, and a square page counts as portrait.
// Other pages follow the worker's orientation.
bool DocumentWorker::isPageLandscape(int index)
{
    const int backingPage = hasBackingDocument() ? documentPageIndex(index) : -1;
    if (backingPage >= 0 && m_renderer) {
        const QSizeF size = m_renderer->pageSize(backingPage);
        return size.width() > size.height();
    }
    return m_orientation.load() == Qt::Horizontal;
}

// Finds a page, locks it and loads its lines; the result is empty if the page is unknown or the
// load fails. During a callback over many pages it also limits how many of the pages it brought in
// stay loaded.
LockedPage DocumentWorker::lockedPage(const QString &pageId)
{
    const bool passing = m_overManyPages && QThread::currentThread() == m_thread.get();
    int index = -1;
    bool loadedBefore = false;
    std::shared_ptr<Page> page;
    {
        std::lock_guard lock(m_workerMutex);
        index = m_pageMap.indexOf(pageId);
        // Asked before pageAtLocked: afterwards, a page brought in by this call would look like
        // one that was already loaded.
        loadedBefore = m_pageMap.loadedPageAt(index) != nullptr;
        page = pageAtLocked(index);
    }
    if (!page)
        return {};
    // Pages that were loaded before the walk came by aren't listed, so the walk doesn't release
    // them.
    if (passing && !loadedBefore) {
        m_passingPages.append(pageId);
        releasePassingPages(kWalkedPagesKept);
    }
    LockedPage locked(page);
    if (!loadLinesForPage(*page, index, pageId))
        return {};
    return locked;
}

// Takes the oldest pages off the list until kept are left: of five with three kept, the first two
// go. A page that is held in the meantime leaves the list but stays loaded.
void DocumentWorker::releasePassingPages(int kept)
{
    if (m_passingPages.size() <= kept)
        return;
    // Gathered before m_workerMutex is taken, so that the deferred list and the queue aren't asked
    // while it is held.
    const QStringList pending = pendingStorePageIds();
    std::lock_guard lock(m_workerMutex);
    while (m_passingPages.size() > kept) {
        const QString pageId = m_passingPages.takeFirst();
        if (!isPageHeldLocked(pageId, pending))
            m_pageMap.releaseLoadedPage(pageId);
    }
}

// The caller must hold m_workerMutex, as the page map is read here.
bool DocumentWorker::isPageHeldLocked(const QString &pageId, const QStringList &pendingStores) const
{
    // Edits waiting for their store keep their page, as a release of the last cache token
    // does.
    return m_pageMap.cacheCount(pageId) > 0 || pendingStores.contains(pageId)
        || m_pages->isUnsaved(pageId);
}

bool DocumentWorker::isPageHeld(const QString &pageId) const
{
    const QStringList pending = pendingStorePageIds();
    std::lock_guard lock(m_workerMutex);
    return isPageHeldLocked(pageId, pending);
}

// The check and the release share one lock. cachePage takes the same mutex, so no token can be
// handed out between the two.
void DocumentWorker::releaseUnheldPage(const QString &pageId)
{
    const QStringList pending = pendingStorePageIds();
    std::lock_guard lock(m_workerMutex);
    if (!isPageHeldLocked(pageId, pending))
        m_pageMap.releaseLoadedPage(pageId);
}

// Gives the backing document's page for a page of the map. Without a backing document the index
// comes back unchanged, so callers ask hasBackingDocument first; otherwise a notebook's pages
// would look like document pages.
int DocumentWorker::documentPageIndex(int index)
{
    std::lock_guard lock(m_workerMutex);
    if (!hasBackingDocument())
        return index;
    if (index < 0 || index >= m_pageMap.pageCount())
        return -1;
    return m_pageMap.redirectionAt(index);
}

// The reverse of documentPageIndex. Where several pages show the same document page, the last one
// wins, and pages without one share the key -1: redirections of 0, -1, 1, 0 give 0 to 3, -1 to 1
// and 1 to 2.
QHash<int, int> DocumentWorker::documentPageIndexes()
{
    std::lock_guard lock(m_workerMutex);
    QHash<int, int> indexes;
    const QList<int> redirections = m_pageMap.redirections();
    for (int index = 0; index < redirections.size(); ++index)
        indexes.insert(redirections.at(index), index);
    return indexes;
}
