// Pen operations: drawing, erasing, highlighting and selecting, each posting a callback
// holding copies of what it needs; the edits of the selected items go to the item selection's
// collaborator.

#include "sceneview/scenecontroller.h"

#include "itemselectionedit.h"
#include "penhelpers.h"
#include "scenecontroller-log.h"
#include "sceneposter.h"

#include "scene/anchors/scenecheckboxmanager.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/eraser/eraser.h"
#include "scene/selection/itemselection.h"

#include "shared/enum-format.h"
#include "shared/log.h"

#include <QRegion>

void SceneController::addDrawingLine(const Line &line)
{
    // The check only logs; the line is posted whatever its tool.
    if (!line.isDrawingTool())
        LOG_WARNING(lcSceneController, "unknown tool {}", static_cast<int>(line.tool()));
    // The layer is read now, not in the job. A stroke drawn on layer 1 stays on layer 1 even if
    // the user switches to layer 2 before the worker gets to it.
    const int layer = m_layers->currentLayer();
    postCallback([line, layer](Scene *scene) {
        return scenepen::addDrawingLineToScene(scene, scene->layerIdAt(layer), line);
    });
}

void SceneController::eraseWithLine(const Line &line)
{
    const int layer = m_layers->currentLayer();
    postCallback([line, layer](Scene *scene) {
        LOG_DEBUG(lcSceneController, "erase with line");
        // An empty result means there is nothing to erase with; the stroke then counts as not
        // erased and its area is repainted below.
        const std::optional<Line> prepared = scene::eraser::prepareEraserLine(line);
        bool erased = false;
        if (prepared) {
            erased = scene->participant()->eraseWithLine(layer, *prepared);
            if (SceneCheckboxManager *checkboxes = scene->checkboxManager())
                (void)checkboxes->checkboxHitByLine(*prepared);
        }
        // What the stroke painted over stays on screen until it is repainted.
        if (!erased)
            scene->markDirty(line.boundingRect(), crdt::Id());
        // A repaint is needed either way, for the erased items or for the area just marked dirty.
        return true;
    });
}

void SceneController::selectWithLine(const Line &line, SelectLineTextMode textMode)
{
    Q_UNUSED(textMode)
    const int layer = m_layers->currentLayer();
    postCallback([line, layer](Scene *scene) {
        SceneParticipant *participant = scene->participant();
        // A text selection is dropped first, so that it does not remain beside the items selected
        // next.
        if (participant->cursorState().hasSelection)
            participant->clearSelection();
        const bool selected = scene::itemselection::selectInsideLine(scene, layer, line);
        // Glyphs are the fallback: the line selects printed text only if no item ended up
        // selected.
        if (participant->selectedItems().isEmpty())
            scene::itemselection::selectGlyphsWithLine(scene, line);
        return selected;
    });
}

void SceneController::addSelectionRect(const QRect &rect, LineSelectionMode selectionMode)
{
    const int layer = m_layers->currentLayer();
    scene::itemselection::SelectionCriteria criteria;
    criteria.region = QRegion(rect);
    // Items that touch the rectangle count, not only those inside it.
    criteria.mode = 1;
    // Any mode other than ToggleSelection leaves toggle false.
    criteria.toggle = selectionMode == ToggleSelection;
    postCallback([layer, criteria](Scene *scene) {
        return scene::itemselection::selectArea(scene, layer, criteria);
    });
}

bool SceneController::selectImageAtPoint(const QPointF &scenePosition, int layer)
{
    // The GUI thread waits here, for at most imageTapTimeoutMs. The job captures copies because it
    // could still run after the wait has been given up, when references to this call's arguments
    // would dangle.
    const std::optional<bool> hit = m_poster->postBlocking<bool>(
        [scenePosition, layer](Scene *scene) {
            return scenepen::selectImageAt(scene, scenePosition, layer);
        },
        imageTapTimeoutMs);
    // No answer in time is treated like a miss, so a tap is then handled as if no image were
    // there.
    if (!hit.value_or(false))
        return false;
    // The blocking job never flushes; this one repaints what the selection marked.
    postCallback([](Scene *) { return true; });
    return true;
}

SceneLink SceneController::linkAt(const QPointF &scenePosition) const
{
    // A lookup without an answer in time gives a default SceneLink, so callers need not tell a
    // timeout from a place without a link.
    return m_poster
        ->postBlocking<SceneLink>(
            [scenePosition](Scene *scene) { return scene->linkAt(scenePosition); },
            linkLookupTimeoutMs)
        .value_or(SceneLink());
}

void SceneController::moveSelectedItems(int layer, const QPointF &offset)
{
    // Only the offset is passed on; the layer comes in later, with applyPendingEdit.
    Q_UNUSED(layer)
    m_selectionEdit->move(offset);
}

void SceneController::applyPendingEdit(int layer)
{
    m_selectionEdit->apply(layer);
}

void SceneController::cancelPendingEdit()
{
    m_selectionEdit->cancel();
}

void SceneController::deleteSelectedItems(int layer)
{
    m_selectionEdit->deleteSelected(layer);
}

void SceneController::clearSelectedItems()
{
    m_selectionEdit->clearSelected();
}

void SceneController::cloneAddAndSelectItems(int layer, const QList<SceneItemPtr> &items,
                                             double scaleFactor, const QPointF &position)
{
    m_selectionEdit->cloneAddAndSelect(layer, items, scaleFactor, position);
}
