/*
 * Collects the steps of a drag in one transform on the GUI thread and posts work on the scene to
 * the worker as callbacks that hold their own copies. move, rotate and scale build a step and pass
 * it to compose, which previews the whole transform collected so far. apply and cancel end the
 * drag: both reset the transform, and apply first hands it to the worker.
 */
#include "itemselectionedit.h"

#include "penhelpers.h"
#include "sceneposter.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/selection/itemselection.h"

// The poster is kept by reference and must outlive this object. currentLayer is called on the GUI
// thread at each step, so a preview uses the layer current at that moment.
ItemSelectionEdit::ItemSelectionEdit(const ScenePoster &poster, std::function<int()> currentLayer)
    : m_poster(poster), m_currentLayer(std::move(currentLayer))
{ }

void ItemSelectionEdit::compose(const QTransform &step)
{
    // The step applies after the earlier ones.
    m_pendingEdit = m_pendingEdit * step;
    Q_EMIT pendingEditChanged();
    const int layer = m_currentLayer();
    // Copied because later steps change the member while the callback waits or runs on the worker.
    const QTransform edit = m_pendingEdit;
    m_poster.postCallback([layer, edit](Scene *scene) {
        scene::itemselection::previewSelectionTransform(scene, layer, edit);
        return false;
    });
}

void ItemSelectionEdit::move(const QPointF &offset)
{
    compose(QTransform::fromTranslate(offset.x(), offset.y()));
}

void ItemSelectionEdit::rotate(const QPointF &origin, double rotation)
{
    // QTransform puts each new call before the earlier ones, so a point is first moved by -origin,
    // then rotated, then moved back. With origin (10, 0) and 90 degrees, (12, 0) becomes (2, 0),
    // (0, 2) and at last (10, 2).
    QTransform step;
    step.translate(origin.x(), origin.y());
    step.rotate(rotation);
    step.translate(-origin.x(), -origin.y());
    compose(step);
}

void ItemSelectionEdit::scale(const QPointF &origin, double xScale, double yScale)
{
    // Same order as in rotate, which keeps origin fixed: with origin (10, 0) and xScale 2, (12, 0)
    // goes to (14, 0).
    QTransform step;
    step.translate(origin.x(), origin.y());
    step.scale(xScale, yScale);
    step.translate(-origin.x(), -origin.y());
    compose(step);
}

void ItemSelectionEdit::apply(int layer)
{
    // A drag that returns to its start, such as (5, 0) followed by (-5, 0), leaves the identity
    // and posts no transform.
    if (m_pendingEdit.isIdentity())
        return;
    const QTransform edit = m_pendingEdit;
    m_poster.postCallback([layer, edit](Scene *scene) {
        return scene::itemselection::transformSelection(scene, layer, edit);
    });
    m_pendingEdit.reset();
    Q_EMIT pendingEditChanged();
}

void ItemSelectionEdit::cancel()
{
    m_pendingEdit.reset();
    Q_EMIT pendingEditChanged();
    m_poster.postCallback([](Scene *scene) {
        // The nodes keep their selected items: the selection stays visible but can no longer
        // be previewed or transformed.
        scene->participant()->clearSelectedItems();
        return false;
    });
}

void ItemSelectionEdit::deleteSelected(int layer)
{
    m_pendingEdit.reset();
    m_poster.postCallback(
        [layer](Scene *scene) { return scene::itemselection::deleteSelection(scene, layer); });
}

void ItemSelectionEdit::clearSelected()
{
    m_poster.postCallback([](Scene *scene) { return scene::itemselection::clearSelection(scene); });
}

void ItemSelectionEdit::cloneAddAndSelect(int layer, const QList<SceneItemPtr> &items,
                                          double scaleFactor, const QPointF &position)
{
    if (items.isEmpty())
        return;
    // Copied before posting, so the callback works on the clones and not on the caller's items.
    const QList<SceneItemPtr> clones = scenepen::preparedCopies(items, scaleFactor);
    m_poster.postCallback([layer, clones, position](Scene *scene) {
        QList<SceneItemPtr> kept = scene::itemselection::persistInsertedImages(scene, clones);
        return scene::itemselection::addAndSelectLines(scene, layer, position, std::move(kept));
    });
}

void ItemSelectionEdit::analysisReady(bool hasItems, bool containsStroke, bool containsImage,
                                      int itemCount)
{
    // Without items the other values fall to false and 0, whatever the arguments say.
    m_hasItemsToEdit = hasItems;
    const bool stroke = hasItems && containsStroke;
    const bool image = hasItems && containsImage;
    const int count = hasItems ? itemCount : 0;
    // Values are stored and signalled one after another, so a handler of this signal can still
    // read the earlier containsImage and itemCount.
    if (stroke != m_containsStroke) {
        m_containsStroke = stroke;
        Q_EMIT containsStrokeChanged();
    }
    if (image != m_containsImage) {
        m_containsImage = image;
        Q_EMIT containsImageChanged();
    }
    if (count != m_itemCount) {
        m_itemCount = count;
        Q_EMIT itemCountChanged();
    }
}
