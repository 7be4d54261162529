/*
 * Translates between the three ways of naming a place in the text, which are a character id, an
 * index and a point on the page, and keeps the list of anchor records. Index -1 and an index equal
 * to the text length stand for the places before and after the text and have reserved ids of their
 * own. m_anchors stays sorted by index, because both lowerBound overloads search it by bisection,
 * while a lookup by node has to scan it. Records are inserted and erased here directly, except in
 * removeAnchorOfNode, which goes through the action stack.
 */
#include "scene/anchors/sceneanchormanager.h"

#include "anchors/sceneanchoractions.h"
#include "anchors/sceneanchormanager-log.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-iterators.h"

#include "shared/log.h"

#include <algorithm>
#include <limits>

crdt::Id SceneAnchorManager::idOfIndex(int index) const
{
    if (index < 0)
        return BeforeStartAnchorId;
    if (index == m_text->length())
        return EndOfDocumentAnchorId;
    return m_text->crdtDocument().idAt(index);
}

// Reverses idOfIndex: the two reserved ids are answered before the lookup, since they name no
// character in the document.
int SceneAnchorManager::indexOfId(crdt::Id id) const
{
    if (id == BeforeStartAnchorId)
        return -1;
    if (id == EndOfDocumentAnchorId)
        return m_text->length();
    return m_text->crdtDocument().lookupItem(id).position;
}

QPointF SceneAnchorManager::anchorPoint(int index) const
{
    // Clamps to an existing character, so the two outer indexes also get a point: with length 10,
    // index -1 gives position 0 and index 10 gives position 9. Empty text yields 0, because the
    // lower limit is applied last.
    const int position = std::max(std::min(index, m_text->length() - 1), 0);
    return m_text->cursorPoint(position, 0);
}

int SceneAnchorManager::indexAtPoint(QPointF point) const
{
    const QRectF body = m_text->boundingRect();
    if (point.y() < body.top())
        return -1;
    if (point.y() > body.bottom())
        return m_text->length();
    // Inside the text body the result stops at the last character, so the end-of-document index
    // arises only from a point below the body. With empty text this yields -1.
    return std::min(m_text->positionAt(point.x(), point.y(), SceneTextItem::OverscrollNotAllowed),
                    m_text->length() - 1);
}

bool SceneAnchorManager::isItemOverText(const SceneItem &item) const
{
    const QRectF bounds = item.boundingRect();
    // The search area reaches a third of a line height above and below the item, so a line that
    // the item narrowly misses is still collected. The final tests use the item's real bounds.
    const double grow = m_text->pendingLineHeight() / 3;
    const QRectF extended = bounds.adjusted(0, -grow, 0, grow);
    const int start = std::max(indexAtPoint(extended.topLeft()), 0);
    SceneTextItem::ensureDocumentLayout(m_text->layoutDocument());
    QList<QRectF> lines;
    TextLineRectIterator it(m_text->layoutDocument(), m_text->textOrigin(), start, start,
                            std::numeric_limits<int>::max());
    while (it.hasNext()) {
        const QRectF line = it.next().rect;
        // Stopping at the first line below the item relies on the iterator delivering lines from
        // top to bottom.
        if (line.y() > extended.bottom())
            break;
        lines.append(line);
    }
    if (lines.isEmpty())
        return false;
    // Strokes written between two lines belong to the text as well.
    for (qsizetype i = 1; i < lines.size(); ++i)
        lines[i - 1].setBottom(lines[i].top());
    // The outer lines have no neighbour to close a gap with, so they get a fixed margin of 10
    // instead.
    lines.first().setTop(lines.first().top() - 10);
    lines.last().setBottom(lines.last().bottom() + 10);

    if (const SceneLineItem *line = asLineItem(&item)) {
        for (const QRectF &rect : std::as_const(lines)) {
            if (!rect.intersects(bounds))
                continue;
            // A stroke counts only if one of its stored points lies in a line. Overlapping bounds
            // are not enough: a large loop drawn around a paragraph has bounds that cover the text
            // although its points may all lie outside.
            for (const LinePoint &point : line->line.points) {
                if (rect.contains(QPointF(point.x, point.y)))
                    return true;
            }
        }
        return false;
    }
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const QRectF &rect) { return rect.intersects(bounds); });
}

std::vector<AnchorRecord>::iterator SceneAnchorManager::lowerBound(int index)
{
    return std::lower_bound(m_anchors.begin(), m_anchors.end(), index,
                            [](const AnchorRecord &record, int i) { return record.index < i; });
}

std::vector<AnchorRecord>::const_iterator SceneAnchorManager::lowerBound(int index) const
{
    return std::lower_bound(m_anchors.cbegin(), m_anchors.cend(), index,
                            [](const AnchorRecord &record, int i) { return record.index < i; });
}

std::vector<AnchorRecord>::const_iterator
SceneAnchorManager::recordOf(const SceneTreeNode *node) const
{
    return std::find_if(m_anchors.cbegin(), m_anchors.cend(),
                        [node](const AnchorRecord &record) { return record.node.get() == node; });
}

void SceneAnchorManager::insertAnchorRecord(const AnchorRecord &record)
{
    // Text beside vertical groups must keep its width, or the groups would no longer stand
    // beside it.
    Scene *owner = scene();
    if (owner && owner->rootText().get() == m_text && record.node
        && owner->rootDocumentPreferredTextLayout() == SceneTextItem::PreferredLayout::Reflow
        && record.node->anchorMode.value == Vertical)
        owner->setRootDocumentPreferredTextLayout(SceneTextItem::PreferredLayout::Medium);
    // Inserting at the lower bound keeps the list sorted and puts the new record ahead of those
    // with an equal index: adding 5 to 3, 5, 5 places it second.
    m_anchors.insert(lowerBound(record.index), record);
}

// Changes the list at once without pushing an action, and does nothing if the node has no record.
// Use removeAnchorOfNode where the removal has to be an action on the stack.
void SceneAnchorManager::removeAnchorRecord(const std::shared_ptr<SceneTreeNode> &node)
{
    const auto it = recordOf(node.get());
    if (it != m_anchors.cend())
        m_anchors.erase(it);
}

void SceneAnchorManager::removeAnchorOfNode(const SceneTreeNode &node)
{
    const auto it = recordOf(&node);
    if (it == m_anchors.cend()) {
        LOG_WARNING(lcSceneAnchors, " - unable to find anchor for node {}", node.id);
        return;
    }
    push(std::make_shared<RemoveAnchorAction>(*it, 0));
}
