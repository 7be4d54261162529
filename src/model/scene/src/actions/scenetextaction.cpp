/*
 * Turns character ids into cursor positions and passes them to the text front end after an edit.
 * The text actions call restoreCursor() at the end of redo and undo, when the document already has
 * its new content. The cursor mode fixed at construction decides between no change, a caret and a
 * selection.
 */
#include "scene/actions/scenetextaction.h"

#include "actions/scenetextaction-log.h"

#include "scene/model/scene.h"
#include "scene/model/textfrontend.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

SceneTextAction::SceneTextAction(SceneTextItem *item, int position, CursorMode cursorMode)
    : m_item(item), m_position(position), m_cursorMode(cursorMode)
{ }

int SceneTextAction::visualPosition(crdt::Id id, bool after) const
{
    // A null id stands for the document start and gives 0 even when the place after it is asked
    // for.
    if (id.isNull()) {
        LOG_DEBUG(lcSceneAction, "document start id - pos 0 (before)");
        return 0;
    }
    const int position = m_item->crdtDocument().lookupItem(id).position;
    // A negative position means the id was not found; it is passed on without the +1, which could
    // turn -1 into a valid 0.
    if (position < 0)
        return position;
    return after ? position + 1 : position;
}

void SceneTextAction::restoreCursor(crdt::Id firstId, crdt::Id lastId, bool after) const
{
    if (m_cursorMode == LeaveCursor) {
        LOG_DEBUG(lcSceneAction, "ignore restore cursor");
        return;
    }
    const int position = visualPosition(lastId, after);
    if (position < 0) {
        LOG_CRITICAL(lcSceneAction, "could not find visual position for {}!?", lastId);
        return;
    }
    LOG_DEBUG(lcSceneAction, "restore cursor -> pos: {} ({}) - first: {} last: {}", position,
              after ? "after" : "before", firstId, lastId);
    Scene *scene = m_item->scene();
    scene::ITextFrontEnd *frontEnd = scene ? scene->textFrontEnd() : nullptr;
    if (!frontEnd)
        return;
    // The anchor lies before the first character. If it can't be found, the caret is still placed
    // at the end position.
    if (m_cursorMode == SelectRange) {
        const int anchor = visualPosition(firstId, false);
        if (anchor >= 0) {
            LOG_DEBUG(lcSceneAction, "- selection: [{} - {}]", anchor, position);
            frontEnd->setSelection(anchor, position);
            return;
        }
        LOG_WARNING(lcSceneAction, "- invalid anchor position - just update cursor");
    }
    frontEnd->focus(m_item->id, position, false, true, -1);
}
