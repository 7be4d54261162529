// Scene edits on the worker: actions, undo, redo and typed keys.

#include "worker/documentworker.h"

#include "../page/page-log.h"
#include "jobqueue.h"

#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"

#include "shared/log.h"

void DocumentWorker::doRunAction(Page &page, int index, const QString &pageId,
                                 const std::shared_ptr<SceneAction> &action)
{
    LOG_DEBUG(lcDocWorker, " -> doRunAction: page={} id={}", index, pageId);
    Scene &scene = page.scene();
    if (action)
        scene.actionStack()->push(action);
    scene.flushChanges();
}

void DocumentWorker::doUndoRedo(Page &page, int index, const QString &pageId, bool undo)
{
    LOG_DEBUG(lcDocWorker, " -> {}: page={} id={}", undo ? "doUndoOnPage" : "doRedoOnPage", index,
              pageId);
    Scene &scene = page.scene();
    if (undo)
        scene.actionStack()->undo();
    else
        scene.actionStack()->redo();
    scene.flushChanges();
}

void DocumentWorker::doKeyStroke(Page &page, int index, const QString &pageId,
                                 const KeyStrokeRequest &stroke)
{
    // The typed text stays out of the log.
    LOG_DEBUG(lcDocWorker, " -> doSendKeyStroke: {}, key={}, id={}", index, stroke.key, pageId);
    Scene &scene = page.scene();
    SceneParticipant &participant = *scene.participant();
    if (stroke.cursorVisible)
        participant.setCursorVisible(*stroke.cursorVisible);
    // Return types a line break like any text; Enter is the key that ends a paragraph.
    if (stroke.key == Qt::Key_Backspace || stroke.key == Qt::Key_Delete)
        participant.handleKeyDelete(stroke.key);
    else if (stroke.key == Qt::Key_Enter)
        participant.handleKeyEnter();
    else
        participant.handleKeyStroke(stroke.text);
    // A burst of typing is repainted once, after its last key.
    if (m_jobs->frontIs(JobType::KeyStroke))
        return;
    scene.flushChanges();
}
