// The scene view's binding to a document and a page, its status and what hangs off a ready
// page: the controller, and once the controller is idle the tile manager and the viewport.

#include "sceneview/sceneview.h"
#include "controller/roottextlayout.h"

#include "sceneview/clientsceneviewport.h"
#include "sceneview/devicesceneviewport.h"
#include "sceneview/inputmethod.h"
#include "sceneview/isceneviewport.h"

#include "view/sceneview-geometry.h"
#include "view/view-log.h"

#include "shared/enum-format.h"
#include "shared/formatters.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// A value outside the two enumerators gives a null pointer, which initializeViewport() accepts:
// the view then has no viewport item.
std::unique_ptr<ISceneViewport> createSceneViewport(SceneView::ViewportType type)
{
    switch (type) {
    case SceneView::DeviceViewport:
        return std::make_unique<DeviceSceneViewport>();
    case SceneView::ClientViewport:
        return std::make_unique<ClientSceneViewport>();
    }
    return {};
}

// Objects the view hands to QML stay the view's.
void keepOwnership(QObject *object)
{
    // The QML engine may otherwise claim a parentless object returned from an invokable call and
    // garbage-collect it while a smart pointer of the view still owns it.
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}

} // namespace

// The message is printed with the debug format, quoted and escaped, so an empty one shows up as ""
// in the log instead of vanishing.
template<>
struct fmt::formatter<Page::Status> : sceneview::impl::GeometryFormatterBase
{
    auto format(const Page::Status &status, format_context &context) const
    {
        return fmt::format_to(context.out(), "{} {:?}", status.code, status.message);
    }
};

SceneView::SceneView(QQuickItem *parent)
    : QQuickItem(parent), m_keyHandler(std::make_unique<SceneKeyHandler>())
{
    LOG_DEBUG(lcSceneView, "{}: created", *this);
    // The content focal point starts from the default one.
    connect(this, &SceneView::defaultFocalPointChanged, this, &SceneView::contentFocalPointChanged);
}

SceneView::~SceneView()
{
    LOG_DEBUG(lcSceneView, "{}: destroyed", *this);
    if (m_inputMethod)
        m_inputMethod->detach();
    // Qt drops the view's own connections in the QObject destructor, after the members are gone.
    // Cutting these here keeps a late width or keyboard signal from running a handler on a
    // half-destroyed view.
    for (const QMetaObject::Connection &connection : m_pageConnections)
        QObject::disconnect(connection);
    // The members go in their declared order from here, and no signal of the view is emitted.
}

QQuickItem *SceneView::viewport() const
{
    return m_viewport ? m_viewport->item() : nullptr;
}

void SceneView::setDocumentWrapper(QmlDocumentWrapper *wrapper)
{
    std::shared_ptr<Document> document = wrapper ? wrapper->document() : nullptr;
    // Documents are compared, not wrappers, so a second wrapper around the same document changes
    // nothing.
    if (document == m_document)
        return;
    LOG_DEBUG(lcSceneView, "{}: setDocumentWrapper({})", *this,
              document ? document->id().toString() : QString());
    // The controller and the tile manager were built on the raw worker pointer, so they have to go
    // before the worker is handed over further down.
    releasePage();
    // setPageStatus() ignores a status equal to the stored one. If Ready stayed stored, a page of
    // the new document that is Ready too would count as no change and get no controller.
    setPageStatus({});

    if (m_document)
        disconnect(m_document.get(), nullptr, this, nullptr);
    if (m_wrapper)
        disconnect(m_wrapper, nullptr, this, nullptr);
    if (m_worker) {
        disconnect(m_worker.get(), nullptr, this, nullptr);
        // The worker lives on until the jobs the view queued have run.
        if (m_document)
            m_document->retainWorkerUntilCompleted(DocumentWorkerPointer(std::move(m_worker)));
        m_worker.reset();
    }
    m_wrapper = wrapper;
    m_document = std::move(document);

    if (!m_document) {
        setPageStatus({});
        Q_EMIT documentWrapperChanged();
        Q_EMIT workerChanged();
        return;
    }
    m_worker = std::dynamic_pointer_cast<DocumentWorker>(
        m_document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateAndLoad));
    // Letting go of the document as well keeps the two paired. It also means that setting the same
    // wrapper again passes the comparison at the top and can try once more.
    if (!m_worker) {
        LOG_WARNING(lcSceneView, "No worker for document: {}", m_document->id());
        m_document.reset();
        setPageStatus({});
        return;
    }
    connect(m_worker.get(), &DocumentWorker::pageStatusChanged, this,
            [this](const QString &id, const Page::Status &status) {
                // The id is compared when the signal arrives, so this connection stays valid when
                // the view moves to another page of the document.
                if (id == m_pageId)
                    setPageStatus(status);
            });
    // A page id may be set before the worker knows the page, or its page may be removed; each
    // change of the page list looks it up again.
    connect(m_worker.get(), &IDocumentWorker::pagesChanged, this, &SceneView::requestPageLines);
    connect(m_document.get(), &Document::zoomModeChanged, this,
            &SceneView::onDocumentZoomModeChanged);
    connect(m_document.get(), &Document::customZoomChanged, this,
            &SceneView::onDocumentZoomModeChanged);
    // A wrapper destroyed from the QML side unbinds its document in the same way as setting a null
    // one.
    if (m_wrapper)
        connect(m_wrapper, &QObject::destroyed, this, [this] { setDocumentWrapper(nullptr); });
    keepOwnership(m_worker.get());
    requestPageLines();
    Q_EMIT documentWrapperChanged();
    Q_EMIT workerChanged();
}

// May come before the document: the id is then just kept, and setDocumentWrapper() asks for the
// page when it has a worker.
void SceneView::setPageId(const QString &id)
{
    if (id == m_pageId)
        return;
    LOG_DEBUG(lcSceneView, "{}: setPageId({})", *this, id);
    releasePage();
    // Clears a stored Ready, so that going from one loaded page straight to another still builds a
    // new controller.
    setPageStatus({});
    m_pageId = id;
    if (m_worker)
        requestPageLines();
    Q_EMIT pageIdChanged();
}

void SceneView::requestPageLines()
{
    // An unknown page resets the status, and through it releases whatever was built for the page.
    if (!m_worker || !m_worker->pageIdExists(m_pageId)) {
        setPageStatus({});
        return;
    }
    const std::shared_ptr<Page> page = m_worker->pageForId(m_pageId);
    // A page that is already loaded reports Ready here, so its controller is created within this
    // call without waiting for a signal.
    setPageStatus(page ? page->status() : Page::Status {});
    // Only a page never loaded is asked to load: an error stays until the page changes.
    if (m_pageStatus == Page::StatusCode::None)
        (void)m_worker->requestLoadLines(m_pageId);
}

// Every page status passes through here and decides whether a controller exists: Ready creates
// one, anything else releases the page. updateStatus() then derives the view's own status from it.
void SceneView::setPageStatus(const Page::Status &status)
{
    if (status.code == m_pageStatus && status.message == m_pageStatusDetails)
        return;
    LOG_DEBUG(lcSceneView, "{}: setPageStatus: {} -> {}, id={}", *this, m_pageStatus, status,
              m_pageId);
    m_pageStatus = status.code;
    m_pageStatusDetails = status.message;
    // A second Ready with another message gets here too; createController() releases the old page
    // before building again.
    if (status.code == Page::StatusCode::Ready)
        createController();
    else
        releasePage();
    Q_EMIT pageStatusChanged();
    updateStatus();
}

bool SceneView::isNotePage() const
{
    if (!m_document || m_pageId.isEmpty())
        return false;
    // Asked for each frame's facts: a look-up, not the list of a document's 100,000 pages.
    const int index = m_document->pageNumberFromId(m_pageId);
    // A negative index means the document does not know the id, which counts as not being a note
    // page.
    return index >= 0 && m_document->isNotepage(index);
}

void SceneView::applyViewPreferredTextLayout()
{
    if (!m_controller)
        return;
    m_controller->setViewPreferredTextLayout(sceneview::geometry::preferredLayoutForWidth(width()));
    // Sent by the view on the controller's behalf for each width change, whether or not the layout
    // differs from the last.
    Q_EMIT m_controller->viewPreferredTextLayoutChanged();
}

// Builds the controller and wires it to the view. The tile manager and viewport wait for
// updateStatus(), which sets them up once the controller is no longer updating. A worker is
// present, since Ready comes from the worker's pages.
void SceneView::createController()
{
    if (m_controller)
        releasePage();
    m_controller = SceneController::create(m_worker.get(), m_pageId);
    SceneController *controller = m_controller.get();
    keepOwnership(controller);

    // The sender is the view itself, which the disconnects by sender in releasePage() do not
    // cover, so the connection is stored to be cut one by one.
    m_pageConnections.push_back(
        connect(this, &QQuickItem::widthChanged, this, &SceneView::applyViewPreferredTextLayout));
    applyViewPreferredTextLayout();

    // Moves the view between Updating and Active for as long as this controller lives.
    connect(controller, &SceneController::updatingChanged, this, &SceneView::updateStatus);
    // Content drawn out past the view's sides widens where the page opens.
    connect(controller->sceneState(), &SceneStateMirror::boundingRectChanged, this,
            &SceneView::contentFocalPointChanged);
    connect(controller->sceneState(), &SceneStateMirror::paperNoteBoundsChanged, this,
            &SceneView::contentFocalPointChanged);
    connect(controller->textCursor(), &TextCursorMirror::textCursorPositionChanged, this,
            &SceneView::updateViewFromCursor);

    // A device build would forward its own input method's keyboard state here instead.
    if (!m_inputMethod) {
        if (QInputMethod *platform = QGuiApplication::inputMethod()) {
            m_pageConnections.push_back(
                connect(platform, &QInputMethod::visibleChanged, this, [this] {
                    // The platform has one keyboard state for the whole application, so just the
                    // view with the focus passes it on.
                    if (hasActiveFocus())
                        Q_EMIT keyboardVisibilityChanged();
                }));
        }
        connect(controller->textCursor(), &TextCursorMirror::inputMethodUpdateNeeded, this,
                [this](Qt::InputMethodQueries queries) { updateInputMethod(queries); });
        connect(controller, &SceneController::commitInputMethod, this,
                &SceneView::commitPlatformInputMethod);
        setFlag(ItemAcceptsInputMethod);
        // The flag changes the answer to this query, so the platform is told to ask again.
        updateInputMethod(Qt::ImEnabled);
    }

    connect(controller->rootTextLayout(), &RootTextLayout::textWidthChanged, this, [this] {
        // With the Auto layout a new text width asks for recentering; other layouts keep their
        // place. updateFocalPoint() runs either way and so also carries out a recenter() requested
        // elsewhere.
        if (m_controller->rootTextLayout()->preferredLayout()
            == SceneTextItem::PreferredLayout::Auto)
            recenter();
        updateFocalPoint();
    });

    m_primaryContentRect = controller->sceneState()->primaryContentRect();
    connect(controller->sceneState(), &SceneStateMirror::primaryContentRectChanged, this, [this] {
        if (!m_document || m_document->fileType() != Document::FileType::Ebook)
            return;
        const QRectF rect = m_controller->sceneState()->primaryContentRect();
        const bool changed = rect != m_primaryContentRect;
        // Stored even when the new rectangle is empty. Going from A to empty and back to A
        // therefore counts as a change on the last step and recenters, though A itself is the
        // same.
        m_primaryContentRect = rect;
        if (!changed || !rect.isValid() || rect.isEmpty())
            return;
        // Both calls act just in Active; while the controller is updating, the signal below is all
        // that happens.
        recenter();
        updateFocalPoint();
        Q_EMIT defaultFocalPointChanged();
    });
    Q_EMIT controllerChanged();
}

// Status follows from the controller alone: none is Inactive, a busy one Updating, an idle one
// Active. Each entry into Active runs the whole setup, so a page that was updating gets a new tile
// manager and viewport.
void SceneView::updateStatus()
{
    Status next = Inactive;
    if (m_controller)
        next = m_controller->updating() ? Updating : Active;
    if (next == m_status)
        return;
    LOG_DEBUG(lcSceneView, "{}: update view status: {} -> {}", *this, m_status, next);
    // Set before the setup below, because contentFocalPoint() returns an empty point unless the
    // status is Active.
    m_status = next;
    if (next == Active) {
        // The order matters: the zoom mode feeds the first focal point, the exterior boundary
        // feeds the scroll boundary, and the viewport needs a tile manager to draw.
        updateZoomModes();
        connectSceneExteriorBoundary();
        connectTextContentBoundary();
        initializeTileManager();
        initializeViewport();
        connectTileTransactions();
        // The tile manager's transform signal is connected to the margins after the initial focal
        // point was set, so the first margins are computed here.
        updateTileManagerRenderMargins();
    }
    // Sent after the setup, so a listener that sees Active finds the tile manager in place.
    Q_EMIT statusChanged();
}

// Runs on each entry into Active with the same controller. The unique connections keep the slot
// from being called once more per change after every round.
void SceneView::connectSceneExteriorBoundary()
{
    connect(m_controller->sceneState(), &SceneStateMirror::boundingRectChanged, this,
            &SceneView::updateSceneExteriorBoundary, Qt::UniqueConnection);
    connect(m_controller->sceneState(), &SceneStateMirror::paperNoteBoundsChanged, this,
            &SceneView::updateSceneExteriorBoundary, Qt::UniqueConnection);
    updateSceneExteriorBoundary();
}

void SceneView::connectTextContentBoundary()
{
    connect(m_controller->sceneState(), &SceneStateMirror::rootDocumentBoundingRectChanged, this,
            &SceneView::updateTextContentBoundary, Qt::UniqueConnection);
    // The signal reports later changes; the value for the page as it is now has to be computed
    // here.
    updateTextContentBoundary();
}

// Hands the view's stored settings to a new tile manager. The setters of the view store a value
// even without a manager, so whatever was set earlier takes effect here.
void SceneView::initializeTileManager()
{
    LOG_DEBUG(lcSceneView, "{}: initialize tile manager", *this);
    // A viewport still drawing the old manager lets go of it through its guarded pointer.
    m_tileManager = std::make_unique<SceneTileManager>(m_worker.get(), m_pageId, m_tileImageFormat);
    SceneTileManager *manager = m_tileManager.get();
    keepOwnership(manager);
    manager->setViewportSize(size().toSize());
    manager->setTileSize(m_tileSize);
    // An item not yet in a window has no pixel ratio to give; itemChange() supplies it when the
    // item enters one.
    if (window())
        manager->setDevicePixelRatio(window()->effectiveDevicePixelRatio());
    manager->setPreloading(!isVisible());
    manager->setTileAntialiasing(m_tileAntialiasing);
    manager->setDottedTemplateLines(m_dottedTemplateLines);
    manager->setBackgroundFilter(m_backgroundFilter);
    manager->setPalette(m_colorProfile.palette);
    manager->setTextClampToBackground(false);
    // Connected before the first focal point and polish, so that a first set of tiles completed
    // during them is still noticed.
    connect(manager, &SceneTileManager::pendingTilesChanged, this,
            &SceneView::checkInitialTileSetReady);

    if (m_limitScrollingToPaper) {
        LOG_DEBUG(lcSceneView, "{}: limiting scrolling to paper...", *this);
        // The controller can outlive several tile managers, so this connection has to be unique,
        // while the one to the new manager below cannot be a duplicate. It is made after the
        // exterior boundary's, and Qt calls slots in that order, so the scroll boundary reads an
        // updated value.
        connect(m_controller->sceneState(), &SceneStateMirror::boundingRectChanged, this,
                &SceneView::updateTileManagerScrollBoundary, Qt::UniqueConnection);
        connect(manager, &SceneTileManager::transformChanged, this,
                &SceneView::updateTileManagerScrollBoundary);
        updateTileManagerScrollBoundary();
    }

    const FocalPoint initial = contentFocalPoint();
    LOG_DEBUG(lcSceneView, "{}: setting initial focal point: {} @ {:.3f}x", *this, initial.center,
              initial.scale);
    manager->setFocalPoint(initial.center, initial.scale);
    manager->updatePolish();
    // A running refresh timer is still tied to the previous manager; this replaces it with one for
    // the new manager.
    updateTileRefresh();

    connect(manager, &SceneTileManager::transformChanged, this,
            &SceneView::updateTileManagerRenderMargins);
    Q_EMIT tileManagerChanged();
    Q_EMIT defaultFocalPointChanged();
}

// The item receives its tile manager and size before its parent, so it is complete when it joins
// the scene.
void SceneView::initializeViewport()
{
    LOG_DEBUG(lcSceneView, "{}: initialize viewport", *this);
    m_viewport = createSceneViewport(m_viewportType);
    if (m_viewport) {
        m_viewport->setTileManager(m_tileManager.get());
        QQuickItem *item = m_viewport->item();
        keepOwnership(item);
        item->setSize(size());
        item->setParentItem(this);
    }
    Q_EMIT viewportChanged();
}

void SceneView::connectTileTransactions()
{
    // The handlers live as long as the tile manager they steer.
    SceneTileManager *manager = m_tileManager.get();
    // The transaction lasts while either source is running. If a key action starts, the layout
    // starts and the key action ends, it stays enabled until the layout has ended too.
    const auto steer = [this] {
        if (m_tileManager && m_controller)
            m_tileManager->setTransactionEnabled(m_controller->keyActionRunning()
                                                 || m_controller->rootTextLayout()->running());
    };
    connect(m_controller.get(), &SceneController::keyActionRunningChanged, manager, steer);
    connect(m_controller->rootTextLayout(), &RootTextLayout::runningChanged, manager, steer);
    // The viewport holds back its updates for the length of the transaction, so edit and layout
    // are shown together.
    connect(manager, &SceneTileManager::transactionRunningChanged, this, [this] {
        if (m_viewport && m_tileManager)
            m_viewport->setBlockingUpdates(m_tileManager->transactionRunning());
    });
}

void SceneView::checkInitialTileSetReady()
{
    const bool pending = m_tileManager && m_tileManager->pendingTiles();
    LOG_DEBUG(lcSceneView, "{}: checking if initial tile set is completed, pending={}", *this,
              pending);
    if (pending || !m_tileManager)
        return;
    // One report per tile manager is enough: tiles that go pending later, by scrolling for
    // instance, must not count as a first set again.
    disconnect(m_tileManager.get(), &SceneTileManager::pendingTilesChanged, this,
               &SceneView::checkInitialTileSetReady);
    // True means the first tiles are still awaited; releasePage() sets it back for the next page.
    m_initialTileSet = false;
    Q_EMIT awaitingInitialTileSetChanged();
}

// Takes a page down in three steps: note what existed, clear everything, then send signals for
// what changed. Handlers thus see the finished state, and a call with nothing to release emits
// nothing.
void SceneView::releasePage()
{
    const bool hadViewport = static_cast<bool>(m_viewport);
    const bool hadTileManager = static_cast<bool>(m_tileManager);
    const bool hadController = static_cast<bool>(m_controller);
    const Status oldStatus = m_status;
    const QRectF oldBoundary = m_sceneExteriorBoundary;
    const bool wasAwaiting = awaitingInitialTileSet();

    // The viewport goes before the tile manager it draws from.
    m_viewport.reset();
    m_tileManager.reset();
    m_tileRefreshTimer.reset();

    if (m_controller) {
        // An open transaction must be ended on the controller it was opened on, while that still
        // exists.
        if (m_inputMethodTransactionOpen) {
            m_inputMethodTransactionOpen = false;
            m_controller->endInputMethodTransaction();
        }
        // A disconnect covers one sender, so the controller's parts are listed one by one. This
        // comes before the reset, so signals sent during destruction do not reach the view.
        disconnect(m_controller.get(), nullptr, this, nullptr);
        disconnect(m_controller->textCursor(), nullptr, this, nullptr);
        disconnect(m_controller->sceneState(), nullptr, this, nullptr);
        disconnect(m_controller->rootTextLayout(), nullptr, this, nullptr);
        // These connections have senders that outlive the controller, the view and the platform's
        // input method. Left in place, they would pile up with each new page.
        for (const QMetaObject::Connection &connection : m_pageConnections)
            disconnect(connection);
        m_pageConnections.clear();
        m_controller.reset();
    }

    m_initialTileSet = true;
    // With the status already Inactive, the updateStatus() that follows in setPageStatus() finds
    // no change and sends no second signal.
    m_status = Inactive;
    m_sceneExteriorBoundary = QRectF();
    m_primaryContentRect = QRectF();

    if (hadViewport)
        Q_EMIT viewportChanged();
    if (hadTileManager)
        Q_EMIT tileManagerChanged();
    if (hadController)
        Q_EMIT controllerChanged();
    if (!oldBoundary.isNull())
        Q_EMIT sceneExteriorBoundaryChanged();
    if (!wasAwaiting)
        Q_EMIT awaitingInitialTileSetChanged();
    if (oldStatus != Inactive)
        Q_EMIT statusChanged();
}

void SceneView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Nothing is missed without a tile manager, as initializeTileManager() reads the window and
    // the visibility itself.
    if (!m_tileManager)
        return;
    // Leaving a window arrives as a scene change with a null window; the last pixel ratio is then
    // kept.
    if (change == ItemDevicePixelRatioHasChanged || (change == ItemSceneChange && value.window)) {
        QQuickWindow *shownIn = change == ItemSceneChange ? value.window : window();
        if (shownIn)
            m_tileManager->setDevicePixelRatio(shownIn->effectiveDevicePixelRatio());
        return;
    }
    // While the controller is updating the change is skipped, because the next Active creates a
    // manager with the visibility of that moment.
    if (change != ItemVisibleHasChanged || m_status != Active)
        return;
    LOG_DEBUG(lcSceneView, "{}: visibility changed to {}", *this, value.boolValue);
    // A hidden view has its manager preload, matching the start value set in
    // initializeTileManager().
    m_tileManager->setPreloading(!value.boolValue);
}

void SceneView::setTileSize(const QSize &size)
{
    if (size == m_tileSize)
        return;
    m_tileSize = size;
    // Without a manager the size waits in the member for the next one; the antialiasing and
    // background filter setters work the same way.
    if (m_tileManager)
        m_tileManager->setTileSize(size);
    Q_EMIT tileSizeChanged();
}

void SceneView::setTileAntialiasing(bool antialiasing)
{
    if (antialiasing == m_tileAntialiasing)
        return;
    m_tileAntialiasing = antialiasing;
    if (m_tileManager)
        m_tileManager->setTileAntialiasing(antialiasing);
    Q_EMIT tileAntialiasingChanged();
}

void SceneView::setBackgroundFilter(const QString &filter)
{
    if (filter == m_backgroundFilter)
        return;
    m_backgroundFilter = filter;
    if (m_tileManager)
        m_tileManager->setBackgroundFilter(filter);
    Q_EMIT backgroundFilterChanged();
}

void SceneView::setColorProfile(const StrokeColorProfile &profile)
{
    // Every write is announced; the tiles take the colours with the next tile manager.
    m_colorProfile = profile;
    Q_EMIT colorProfileChanged();
}

void SceneView::setTextModeEnabled(bool enabled)
{
    // Repeating the current value emits nothing, so a two-way binding on the property settles
    // after one round.
    if (enabled == m_textModeEnabled)
        return;
    m_textModeEnabled = enabled;
    Q_EMIT textModeEnabledChanged();
}
