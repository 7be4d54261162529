/*
 * Builds one page's controller out of smaller parts and routes calls, worker reports and signals
 * between them. Work on the scene goes through m_poster as a callback or action and runs later, so
 * a method that posts returns before its effect is there. The worker's completed jobs come back
 * through onJobCompleted, which feeds the job tracker first and the text layout second. A
 * controller is made by create(), because its first callback needs a shared pointer to it.
 */
#include "sceneview/scenecontroller.h"

#include "itemselectionedit.h"
#include "pagetexteditor.h"
#include "roottextlayout.h"
#include "scenecontroller-log.h"
#include "sceneimages.h"
#include "scenejobtracker.h"
#include "scenelayers.h"
#include "sceneposter.h"
#include "sceneview/scenestatemirror.h"
#include "sceneview/textcursormirror.h"
#include "textclipboard.h"

#include "pestd/assert.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/editing/scene-debugdump.h"

#include "shared/log.h"

#include <QThread>

std::shared_ptr<SceneController> SceneController::create(DocumentWorker *worker,
                                                         const QString &pageId)
{
    // Both preconditions matter at once: the constructor calls the worker through the plain
    // pointer, and the page id picks the scene for later posts.
    PESTD_ASSERT(worker, "SceneController needs a worker");
    PESTD_ASSERT(!pageId.isEmpty(), "SceneController needs a page id");
    // The last reference may go with a closure that ran on the worker thread; the object
    // belongs to its own thread and its event loop destroys it then.
    std::shared_ptr<SceneController> controller(
        new SceneController(worker, pageId), [](SceneController *object) {
            // On the object's own thread it is destroyed straight away, without waiting for a turn
            // of the event loop.
            if (object->thread() == QThread::currentThread())
                delete object;
            else
                object->deleteLater();
        });
    // The closure holds a strong reference, so the controller lives at least until the scene is
    // connected and its state pushed. This can't move into the constructor, where no shared
    // pointer to the object exists yet.
    const quint64 job = controller->postCallback([controller](Scene *scene) {
        controller->connectToScene(scene);
        pushSceneState(scene);
        return false;
    });
    // From here updating() is true until this job completes. With job 7 and nothing completed, 7 >
    // 0 holds; once 7 is reported it no longer does.
    controller->m_jobs->setUpdateJob(job);
    return controller;
}

// Members are initialised in the order the class declares them, whatever the order of this list.
// m_poster must be declared before the parts that take a reference to it, and m_textCursor and
// m_jobs before m_textEditor. The lambda reads m_layers only when called.
SceneController::SceneController(DocumentWorker *worker, const QString &pageId)
    : m_poster(std::make_unique<ScenePoster>(worker, pageId)),
      m_state(std::make_unique<SceneStateMirror>(defaultPortraitBounds())),
      m_jobs(std::make_unique<SceneJobTracker>(workingDelayMs, this)),
      m_layers(std::make_unique<SceneLayers>(*m_poster, this)),
      m_textLayout(std::make_unique<RootTextLayout>(*m_poster)),
      m_textCursor(std::make_unique<TextCursorMirror>()),
      m_selectionEdit(std::make_unique<ItemSelectionEdit>(
          *m_poster, [this] { return m_layers->currentLayer(); })),
      m_textEditor(std::make_unique<PageTextEditor>(*m_poster, *m_textCursor, *m_jobs)),
      m_clipboard(std::make_unique<TextClipboard>(*m_poster)),
      m_images(std::make_unique<SceneImages>(*m_poster))
{
    connect(m_images.get(), &SceneImages::snippetCopied, this, &SceneController::snippetCopied);
    // Once the page has items, a page text that follows the view's width takes the view's
    // layout.
    connect(m_state.get(), &SceneStateMirror::hasAnnotationsChanged, this, [this] {
        // Only the Auto layout is replaced; a layout set otherwise stays. Nothing here switches
        // back to Auto when the last item goes.
        if (m_state->hasAnnotations()
            && m_textLayout->preferredLayout() == SceneTextItem::PreferredLayout::Auto)
            m_textLayout->setPreferredLayout(m_textLayout->viewPreferredLayout());
    });
    connect(m_textEditor.get(), &PageTextEditor::commitInputMethod, this,
            &SceneController::commitInputMethod);
    m_pageCacheToken = worker->cachePage(pageId);
    connect(worker, &DocumentWorker::jobCompleted, this, &SceneController::onJobCompleted);
    connect(worker, &DocumentWorker::pagesChanged, this, &SceneController::onPagemapChanged);
    connect(worker, &DocumentWorker::jobQueueSizeChanged, m_jobs.get(),
            &SceneJobTracker::queueSizeChanged);
    connect(m_jobs.get(), &SceneJobTracker::updatingChanged, this,
            &SceneController::updatingChanged);
    connect(m_jobs.get(), &SceneJobTracker::updated, this, &SceneController::updated);
    connect(m_jobs.get(), &SceneJobTracker::workingChanged, this, &SceneController::workingChanged);
    connect(m_jobs.get(), &SceneJobTracker::keyActionRunningChanged, this,
            &SceneController::keyActionRunningChanged);
}

SceneController::~SceneController()
{
    // Released first: it lets the worker drop the page's scene.
    auto token = std::move(m_pageCacheToken);
    // Runs before the members are destroyed, so the controller's parts still exist while the token
    // is let go.
    token.reset();
}

void SceneController::setSceneKeyHandler(SceneKeyHandler *handler)
{
    if (m_sceneKeyHandler == handler)
        return;
    m_sceneKeyHandler = handler;
    Q_EMIT sceneKeyHandlerChanged();
}

DocumentWorker *SceneController::worker() const
{
    return m_poster->worker();
}

QString SceneController::pageId() const
{
    return m_poster->pageId();
}

quint64 SceneController::postCallback(SceneCallback callback) const
{
    return m_poster->postCallback(std::move(callback));
}

quint64 SceneController::postAction(std::shared_ptr<SceneAction> action) const
{
    return m_poster->postAction(std::move(action));
}

bool SceneController::updating() const
{
    return m_jobs->updating();
}

bool SceneController::working() const
{
    return m_jobs->working();
}

bool SceneController::keyActionRunning() const
{
    return m_jobs->keyActionRunning();
}

void SceneController::setPendingKeyActionJob(quint64 job)
{
    m_jobs->setPendingKeyActionJob(job);
}

void SceneController::onJobCompleted(qulonglong job)
{
    // sender() is null in a direct call, so while there is a worker only its own signal gets past
    // this test.
    if (sender() != worker())
        return;
    m_jobs->jobCompleted(job);
    // Must follow the tracker's update, since it reads the job number that the tracker has just
    // recorded.
    m_textLayout->jobCompleted(m_jobs->lastCompletedJob());
}

void SceneController::onPagemapChanged()
{
    // A negative index means that the worker no longer knows the page. Later page changes come
    // through here again while it stays missing, so the steps below must bear being repeated.
    if (!worker() || worker()->pageIndexForId(pageId()) >= 0)
        return;
    LOG_DEBUG(lcSceneController, "{}: page has gone away, disconnecting controller",
              static_cast<const void *>(this));
    m_selectionEdit->analysisReady(false, false, false, 0);
    // A controller may outlive its page; giving the token up now keeps it from holding on until
    // its destructor.
    m_pageCacheToken.reset();
}

void SceneController::undo()
{
    // Read before cancelPendingEdit(), which may change the answer. A pending edit uses up the
    // undo: it is cancelled, both signals still go out, and the scene's action stack isn't
    // touched.
    const bool editing = m_selectionEdit->hasItemsToEdit();
    if (editing)
        cancelPendingEdit();
    Q_EMIT aboutToUndo();
    LOG_DEBUG(lcSceneController, "{}: undo: commit preedit text", static_cast<const void *>(this));
    // Emitted before the undo is posted, so that work posted by a directly connected receiver is
    // queued ahead of it.
    Q_EMIT commitInputMethod();
    if (editing)
        return;
    postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "undo: trigger scene undo");
        scene->actionStack()->undo();
        return true;
    });
}

void SceneController::redo()
{
    Q_EMIT aboutToRedo();
    // Without a worker the signal above has still gone out, but no redo is requested.
    if (DocumentWorker *w = worker())
        w->requestRedo(pageId());
}

void SceneController::dumpScene()
{
    postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "dump scene");
        scene::debug::dump(scene, 1);
        return false;
    });
}

void SceneController::requestDeferredCompleted()
{
    if (DocumentWorker *w = worker())
        w->requestDeferredCompleted();
}
