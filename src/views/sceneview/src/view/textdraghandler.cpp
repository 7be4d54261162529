/*
 * Drags selected text to another place in the scene. updateMouseAreas() splits the selection into
 * up to three rectangles and lays the hotspot items over them. penDown() starts a drag, penDrag()
 * records the pen's scene position and announces moves, and updateCaret() asks the worker for the
 * drop target at that position. The answer arrives queued in handleDragResult(), which places the
 * caret and stores the target; penUp() then hands the move to the worker.
 */
#include "sceneview/textdraghandler.h"

#include "textdroptarget.h"

#include "sceneview/scenecontroller.h"
#include "sceneview/scenetilemanager.h"

#include "worker/documentworker.h"

#include "scene/model/scene.h"
#include "scene/textcopying/textmove.h"

#include <algorithm>
#include <memory>

namespace {

// The scene view's status while its page is shown and editable.
constexpr int kViewActive = 2;

// Reads a part of the view by its property name. A missing property or an object of another type
// gives null, which is why the callers test the parts they use.
template<typename T>
T *viewPart(const QQuickItem &view, const char *name)
{
    return qobject_cast<T *>(qvariant_cast<QObject *>(view.property(name)));
}

} // namespace

TextDragHandler::TextDragHandler(QObject *parent) : QObject(parent) { }

TextDragHandler::~TextDragHandler() = default;

// The parts are looked up afresh on each call, so a view that changes its controller or worker
// needs no tracking here.
TextDragHandler::ViewParts TextDragHandler::viewParts() const
{
    ViewParts parts;
    const QQuickItem *view = m_sceneView.data();
    if (!view)
        return parts;
    parts.active = view->property("status").toInt() == kViewActive;
    parts.controller = viewPart<SceneController>(*view, "controller");
    parts.tileManager = viewPart<SceneTileManager>(*view, "tileManager");
    parts.worker = viewPart<DocumentWorker>(*view, "worker");
    return parts;
}

void TextDragHandler::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void TextDragHandler::setSceneView(QQuickItem *view)
{
    if (m_sceneView == view)
        return;
    // Otherwise the destruction of a former view would still be announced as a change of the
    // current one.
    disconnect(m_viewDestroyed);
    m_sceneView = view;
    if (view)
        m_viewDestroyed
            = connect(view, &QObject::destroyed, this, &TextDragHandler::sceneViewChanged);
    Q_EMIT sceneViewChanged();
}

void TextDragHandler::setAnchorPosition(QPointF position)
{
    if (m_anchorPosition == position)
        return;
    m_anchorPosition = position;
    Q_EMIT anchorPositionChanged();
}

void TextDragHandler::setCursorPosition(QPointF position)
{
    if (m_cursorPosition == position)
        return;
    m_cursorPosition = position;
    Q_EMIT cursorPositionChanged();
}

void TextDragHandler::setDragPosition(QPointF position)
{
    if (m_dragPosition == position)
        return;
    m_dragPosition = position;
    Q_EMIT dragPositionChanged();
}

// Returns whether the item changed, so that the three setters can share the test and still emit
// their own signals.
bool TextDragHandler::setHotspot(QPointer<QQuickItem> &hotspot, QQuickItem *item)
{
    if (hotspot == item)
        return false;
    hotspot = item;
    return true;
}

void TextDragHandler::setTopHotspot(QQuickItem *item)
{
    if (setHotspot(m_topHotspot, item))
        Q_EMIT topHotspotChanged();
}

void TextDragHandler::setMiddleHotspot(QQuickItem *item)
{
    if (setHotspot(m_middleHotspot, item))
        Q_EMIT middleHotspotChanged();
}

void TextDragHandler::setBottomHotspot(QQuickItem *item)
{
    if (setHotspot(m_bottomHotspot, item))
        Q_EMIT bottomHotspotChanged();
}

void TextDragHandler::setVisibleCaret(TextInsertCaret *caret)
{
    if (m_visibleCaret == caret)
        return;
    m_visibleCaret = caret;
    Q_EMIT visibleCaretChanged();
}

void TextDragHandler::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    Q_EMIT draggingChanged();
}

void TextDragHandler::hideCaret()
{
    if (m_visibleCaret)
        m_visibleCaret->setVisible(false);
}

// Resets the target as well, so that the next drag cannot drop at a place left over from this one.
void TextDragHandler::endDrag()
{
    setDragging(false);
    m_dropTarget = DropTarget();
    hideCaret();
}

// Does nothing until the three hotspots and the caret are set. Enabling goes through
// updateMouseAreas(), which may call back with false; that path does not call it again, so the two
// cannot recurse endlessly.
void TextDragHandler::enableMouseAreas(bool enable)
{
    if (!m_topHotspot || !m_middleHotspot || !m_bottomHotspot || !m_visibleCaret)
        return;
    if (enable) {
        updateMouseAreas();
        return;
    }
    for (QQuickItem *hotspot :
         {m_topHotspot.data(), m_middleHotspot.data(), m_bottomHotspot.data()})
        hotspot->setEnabled(false);
    hideCaret();
    if (m_dragging)
        endDrag();
}

// Call this after the selection, the handle positions or the view transform change, since the
// hotspots keep the geometry computed here.
void TextDragHandler::updateMouseAreas()
{
    const ViewParts view = viewParts();
    if (!m_active || !view.active) {
        enableMouseAreas(false);
        return;
    }
    if (!view.controller || !view.tileManager)
        return;
    const SceneController &controller = *view.controller;
    QRectF selection = controller.textCursor()->textSelectionBounds();
    const QRectF normalized = selection.normalized();
    // The selection runs from its start to its end in text order, whichever end the
    // cursor is at.
    const bool cursorFirst = controller.textCursor()->textCursorAnchorIndex()
        > controller.textCursor()->textCursorIndex();
    const QPointF start = cursorFirst ? m_cursorPosition : m_anchorPosition;
    const QPointF end = cursorFirst ? m_anchorPosition : m_cursorPosition;

    // Rectangles not assigned below stay null. place() then disables their hotspots, and
    // updateCaret() passes over them.
    m_topRect = m_middleRect = m_bottomRect = QRectF();
    // Equal heights mean that both ends lie on one line of text, which a single rectangle covers.
    if (start.y() == end.y()) {
        m_topRect = normalized;
    } else {
        // The first line from the start to the right edge, the last from the left edge to
        // the end, and the full-width lines between them.
        const int anchorHeight = controller.textCursor()->textAnchorLineHeight();
        const int lineHeight = controller.textCursor()->textLineHeight();
        m_topRect
            = QRectF(start.x(), normalized.top(), normalized.right() - start.x(), anchorHeight);
        // Takes the first line off the selection; the last line follows below, and the middle gets
        // the rest. For bounds from (0, 100) to (500, 260), line heights of 40, start x 200 and
        // end x 300, the top is 300 x 40 at (200, 100), the bottom 300 x 40 at (0, 220) and the
        // middle 500 x 80 at (0, 140).
        selection.setTop(selection.top() + anchorHeight);
        if (selection.height() > 0) {
            m_bottomRect = QRectF(normalized.left(), normalized.bottom() - lineHeight,
                                  end.x() - normalized.left(), lineHeight);
            selection.setBottom(selection.bottom() - lineHeight);
            // A rest no taller than a line is covered only where the first and last lines overlap,
            // from start.x to end.x. If they do not overlap, there is no middle.
            if (selection.height() > std::min(lineHeight, anchorHeight))
                m_middleRect = selection;
            else if (start.x() < end.x())
                m_middleRect = QRectF(QPointF(start.x(), selection.top()),
                                      QPointF(end.x(), selection.bottom()));
        }
    }

    const SceneTileManager &tiles = *view.tileManager;
    // The rectangles are in scene units and the hotspots in view units, so the rectangle is mapped
    // first. An invalid rectangle shrinks the hotspot to nothing as well as disabling it.
    const auto place = [&tiles](QQuickItem *hotspot, const QRectF &rect) {
        if (!hotspot)
            return;
        if (!rect.isValid()) {
            hotspot->setEnabled(false);
            hotspot->setSize(QSizeF(0, 0));
            return;
        }
        const QRectF mapped = tiles.sceneToView(rect);
        hotspot->setEnabled(true);
        hotspot->setPosition(mapped.topLeft());
        hotspot->setSize(mapped.size());
    };
    place(m_topHotspot, m_topRect);
    place(m_middleHotspot, m_middleRect);
    place(m_bottomHotspot, m_bottomRect);
}

// Receives the worker's answers and is also called directly to clear the target. The context is
// the view for which the question was asked; an answer for another view is dropped.
void TextDragHandler::handleDragResult(TextDragHandler::DropTarget drop, QQuickItem *context)
{
    if (drop.kind != DropTarget::None) {
        const ViewParts view = viewParts();
        if (!context || context != m_sceneView || !view.active || !view.tileManager)
            return;
        // An answer still on its way when the pen lifted would leave a caret on the page
        // after the drop.
        if (!m_dragging)
            return;
        const QPointF from = view.tileManager->sceneToView(drop.from);
        const QPointF to = view.tileManager->sceneToView(drop.to);
        // The target is a line without thickness, so it is widened across its direction. An
        // insertion from (100, 50) to (100, 90) becomes a caret of 6 x 42 at (97, 49); a new
        // paragraph gets a flat bar 6 high instead.
        QRect area = QRectF(from, to).normalized().toRect();
        if (drop.kind == DropTarget::Insertion)
            area.adjust(-3, -1, 3, 1);
        else
            area.adjust(-1, -3, 1, 3);
        if (m_visibleCaret) {
            m_visibleCaret->setPosition(area.topLeft());
            m_visibleCaret->setSize(area.size());
            m_visibleCaret->setVisible(true);
        }
    } else {
        hideCaret();
    }
    // Used twice later: as the place for the drop in penUp(), and as the previous target with
    // which updateCaret() asks again.
    m_dropTarget = drop;
}

void TextDragHandler::penDown(QPointF position)
{
    Q_UNUSED(position)
    if (!viewParts().active || !m_active)
        return;
    setDragging(true);
    // Until an answer arrives there is no target, and lifting the pen moves nothing.
    m_dropTarget = DropTarget();
}

void TextDragHandler::penDrag(QPointF position)
{
    if (!m_dragging)
        return;
    const ViewParts view = viewParts();
    if (!view.active) {
        endDrag();
        return;
    }
    if (!view.tileManager)
        return;
    const QPointF scenePosition = view.tileManager->viewToScene(position);
    // Measured from the last accepted position, not the last sample, so slow movement adds up. The
    // squared length is compared with 2 squared: a move of (1.5, 1) gives 3.25 and is held back,
    // while (2, 1) gives 5 and passes.
    const QPointF moved = scenePosition - m_dragPosition;
    // Moves of up to 2 scene units keep the worker from being asked for every pen sample.
    if (QPointF::dotProduct(moved, moved) > 4) {
        setDragPosition(scenePosition);
        Q_EMIT insertMoved();
    }
}

// The selection rectangles are tested first, in scene units like the drag position, so the worker
// is asked only for points outside the dragged text.
void TextDragHandler::updateCaret()
{
    if (!m_dragging)
        return;
    const ViewParts view = viewParts();
    if (!view.active)
        return;
    for (const QRectF *rect : {&m_topRect, &m_middleRect, &m_bottomRect}) {
        if (rect->isValid() && rect->contains(m_dragPosition)) {
            // Over the dragged text itself: nowhere to drop.
            if (m_dropTarget.kind != DropTarget::None)
                handleDragResult(DropTarget(), m_sceneView);
            return;
        }
    }
    if (!view.controller || !view.worker)
        return;
    // The callback shares ownership of the notifier, which keeps it alive until the worker is done
    // with it. The queued connection brings the result from the worker's thread back to this
    // object's thread.
    auto notifier = std::make_shared<TextDragNotifier>(m_sceneView.data());
    connect(notifier.get(), &TextDragNotifier::dragResult, this, &TextDragHandler::handleDragResult,
            Qt::QueuedConnection);
    // Copied because the callback runs later on another thread, while these members may change
    // here.
    const QPointF point = m_dragPosition;
    const DropTarget previous = m_dropTarget;
    view.worker->requestThreadSceneCallback(
        view.controller->pageId(), [point, previous, notifier](Scene *scene) {
            const std::optional<DropTarget> target = textdrag::dropTargetAt(scene, point, previous);
            // No value means that there is no text or the target is unchanged; nothing is sent,
            // and the caret stays where it is.
            if (!target)
                return false;
            Q_EMIT notifier->dragResult(*target, notifier->context());
            return true;
        });
}

// Hands the move to the worker if a target is known; otherwise the drag just ends and the text
// stays.
void TextDragHandler::penUp(QPointF position)
{
    Q_UNUSED(position)
    if (!m_dragging)
        return;
    const ViewParts view = viewParts();
    if (!view.active || m_dropTarget.kind == DropTarget::None) {
        endDrag();
        return;
    }
    if (!view.controller || !view.worker)
        return;
    // The values are copied into the callback, since endDrag() resets the target before the worker
    // may have run it.
    const QString pageId = view.controller->pageId();
    const int target = m_dropTarget.position;
    const int newParagraph = m_dropTarget.kind == DropTarget::NewParagraph ? 1 : 0;
    view.worker->requestThreadSceneCallback(pageId, [pageId, target, newParagraph](Scene *scene) {
        return moveSelectedText(scene, pageId, target, newParagraph);
    });
    endDrag();
}
