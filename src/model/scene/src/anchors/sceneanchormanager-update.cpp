/*
 * Keeps the anchor records and the origins of their groups in step with the text. After an edit,
 * update handles the records from the edited index on, while rebuildAnchors resolves the whole
 * list from the stored ids and drops records that no longer lead to a usable group. Both rely on
 * the ids as the lasting reference and treat the index as derived from them. Both write to the
 * nodes directly, whereas reanchorAfterEdit goes through the action stack, because it deletes
 * groups and anchors their items anew.
 */
#include "scene/anchors/sceneanchormanager.h"

#include "anchors/sceneanchoractions.h"
#include "anchors/sceneanchormanager-log.h"
#include "items/scene-debugtext.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/model/scene.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"

#include "crdt/text-idremap.h"

#include "shared/log.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

// The reserved ids name places outside the text, so they must be kept away from any search among
// the characters.
bool isReservedAnchor(crdt::Id id)
{
    return id == SceneAnchorManager::BeforeStartAnchorId
        || id == SceneAnchorManager::EndOfDocumentAnchorId;
}

// Whether an edge of rect lies within 1 of the same edge of bounds: moving such a group can
// change the scene's bounds.
bool touchesBounds(const QRectF &rect, const QRectF &bounds)
{
    return std::abs(rect.top() - bounds.top()) < 1.0
        || std::abs(rect.bottom() - bounds.bottom()) < 1.0
        || std::abs(rect.left() - bounds.left()) < 1.0
        || std::abs(rect.right() - bounds.right()) < 1.0;
}

} // namespace

// Brings records at or after index up to date and moves their groups. The search uses the indexes
// from before the edit, so anchors inside a removed stretch are found too. The delta is only
// logged: new indexes come from the ids, not from adding it.
void SceneAnchorManager::update(SceneTextItem *text, int index, int delta)
{
    if (m_anchors.empty())
        return;
    QElapsedTimer timer;
    timer.start();
    LOG_DEBUG(lcSceneAnchors, " - update, index={}, delta={}, #anchors={}, documentLength={} ",
              index, delta, m_anchors.size(), m_text->length());
    Scene *owner = scene();
    const auto first = lowerBound(index);
    std::vector<crdt::Id> ids;
    ids.reserve(static_cast<std::size_t>(m_anchors.end() - first));
    // Yields exactly one id per record, with an empty one for a record without a node, because the
    // loop below pairs ids and records by position.
    for (auto it = first; it != m_anchors.end(); ++it)
        ids.push_back(it->node ? it->node->anchorId.value : crdt::Id());
    const std::vector<crdt::Id> remapped = crdt::remapIds(text->idRemapTable(), ids);
    std::vector<crdt::Id> characters;
    characters.reserve(remapped.size());
    std::copy_if(remapped.begin(), remapped.end(), std::back_inserter(characters),
                 [](crdt::Id id) { return !isReservedAnchor(id); });
    // All characters are looked up in one call instead of one search per anchor. The result is
    // keyed by id, so leaving out the reserved ones does not disturb the pairing.
    const auto positions = text->crdtDocument().findVisualPositions(characters);
    const int length = text->length();

    int inspected = 0;
    int modified = 0;
    bool boundsTouched = false;
    // Taken before any group moves, since the edges are compared with the bounds as they were.
    const QRectF sceneBounds = owner ? owner->boundingRect() : QRectF();
    for (std::size_t k = 0; k < remapped.size(); ++k) {
        // The iterator from the start of the function is still in use, so nothing in this loop may
        // add or remove records.
        AnchorRecord &record = *(first + static_cast<std::ptrdiff_t>(k));
        const crdt::Id r = remapped[k];
        // -1 already is the index for the place before the text, so that reserved id needs no
        // branch of its own.
        int newIndex = -1;
        if (r == EndOfDocumentAnchorId) {
            newIndex = length;
        } else if (r != BeforeStartAnchorId) {
            const auto found = positions.find(r);
            if (found == positions.end()) {
                LOG_WARNING(lcSceneAnchors, "Unable to find visual position for id {}", r);
                // The record keeps its former index, and its group stays where it is.
                continue;
            }
            newIndex = found->second.position;
        }
        SceneTreeNode &node = *record.node;
        ++inspected;
        if (lcSceneAnchors().isDebugEnabled())
            LOG_DEBUG(lcSceneAnchors, "  - anchor: id={}->{}, index={}->{}, items={}, mode={}",
                      node.anchorId.value, r, record.index, newIndex, node.items().size(),
                      node.anchorMode.value);
        if (node.anchorId.value != r)
            node.setAnchorId(r);
        record.index = newIndex;
        const QPointF a = anchorPoint(newIndex);
        const QPointF o = node.origin();
        if (o == a)
            continue;
        QPointF shift(a.x() - o.x(), a.y() - o.y());
        // Vertical groups follow the text only in height and keep their x. With the origin at (40,
        // 100) and the anchor at (12, 130), such a group moves by (0, 30), any other by (-28, 30).
        if (node.anchorMode.value == Vertical) {
            if (qFuzzyCompare(o.y(), a.y()))
                continue;
            shift = QPointF(0, a.y() - o.y());
        }
        ++modified;
        // The bounds must be read before the origin changes. Both the old and the new area are
        // marked, otherwise the group would leave a trace at its old place or not appear at the
        // new one.
        const QRectF before = node.boundingRect();
        const QRectF after = before.translated(shift);
        if (owner)
            owner->markDirty(before, crdt::Id());
        node.setOrigin(o + shift);
        if (owner)
            owner->markDirty(after, crdt::Id());
        boundsTouched = boundsTouched || touchesBounds(before, sceneBounds)
            || touchesBounds(after, sceneBounds);
    }
    // Recomputed once after the loop, however many groups touched an edge.
    if (boundsTouched && owner)
        owner->updateBoundingRects(Scene::Items);
    LOG_DEBUG(lcSceneAnchors,
              " - completed in {}ms. Modified {} out of {} inspected anchors, sceneBounds "
              "updated={}",
              static_cast<double>(timer.nsecsElapsed()) / 1e6, modified, inspected,
              boundsTouched ? "true" : "false");
}

// Resolves every record afresh and leaves out those that come back without a node. The new indexes
// may stand in another order than the old ones, so the list is sorted again before lowerBound can
// be used on it.
void SceneAnchorManager::rebuildAnchors()
{
    std::vector<AnchorRecord> kept;
    kept.reserve(m_anchors.size());
    for (const AnchorRecord &record : m_anchors) {
        AnchorRecord refreshed = refreshAnchor(record);
        if (refreshed.node)
            kept.push_back(std::move(refreshed));
    }
    m_anchors = std::move(kept);
    std::sort(m_anchors.begin(), m_anchors.end(),
              [](const AnchorRecord &a, const AnchorRecord &b) { return a.index < b.index; });
}

// Returns the record with its current index and sets the group's origin to match. An empty record
// tells the caller to drop this one, which happens without a node or scene, for a detached group,
// or when the anchor's character is unknown to the text.
AnchorRecord SceneAnchorManager::refreshAnchor(const AnchorRecord &record)
{
    const std::shared_ptr<SceneTreeNode> &node = record.node;
    Scene *owner = scene();
    if (!node || !owner)
        return {};
    const crdt::Id anchor = node->anchorId.value;
    if (owner->tree().isDetached(node->id)) {
        LOG_DEBUG(lcSceneAnchors, " - remove anchor={} for deleted group={}", anchor, node->id);
        return {};
    }
    const char *status = "present";
    if (!isReservedAnchor(anchor)) {
        crdt::TextSequence &characters = m_text->crdtDocument().sequence();
        const auto found = characters.findFrom(anchor, characters.begin());
        if (found == characters.end()) {
            LOG_WARNING(lcSceneAnchors, "anchor={} for group={} is not present in text...", anchor,
                        node->id);
            return {};
        }
        // A deleted character that is still in the sequence remains a valid anchor. The status
        // only goes into the log.
        if (found->isDeleted())
            status = "deleted";
    }
    const int index = indexOfId(anchor);
    QPointF point = anchorPoint(index);
    if (node->anchorMode.value == Vertical) {
        // The height always comes from the text, but x is the stored one, so a vertical group
        // keeps its distance from the margin. If none was ever stored, the anchor's x is saved
        // with a fresh id as timestamp, and the next rebuild finds it set.
        if (node->AnchorInitialOriginX.timestamp.counter() != 0) {
            point.setX(node->AnchorInitialOriginX.value);
        } else {
            LOG_WARNING(lcSceneAnchors, " - vertial anchor without initial offset: {}", node->id);
            node->setAnchorInitialOriginX(static_cast<float>(point.x()), owner->tree().nextId());
        }
    }
    if (lcSceneAnchors().isDebugEnabled())
        LOG_DEBUG(lcSceneAnchors,
                  " - updating: nodeId={}, index={}, anchorId={}, origin={}, status={}, {}",
                  node->id, index, anchor, sceneDebugText(point), status,
                  record.index == unresolvedIndex ? "new" : "existing");
    node->setOrigin(point);
    return {node, index};
}

void SceneAnchorManager::reanchorAfterEdit()
{
    LOG_DEBUG(lcSceneAnchors, " - re-adding items anchored beyond document end");
    Scene *owner = scene();
    if (!owner)
        return;
    SceneActionStack &stack = *owner->actionStack();
    const int start = stack.undoCount();
    auto macro = std::make_shared<SceneMacroAction>();
    QList<std::pair<crdt::Id, QList<SceneItemPtr>>> pending;
    // End-of-document anchors have the highest index and so sit at the back of the sorted list,
    // which lets the loop stop at the first other anchor. Actions are only collected here, because
    // running them would change the list being walked.
    for (auto it = m_anchors.rbegin(); it != m_anchors.rend(); ++it) {
        if (!it->node || it->node->anchorId.value != EndOfDocumentAnchorId)
            break;
        const SceneTreeNode &node = *it->node;
        const crdt::Id layer = owner->tree().parentOf(node.id);
        const QList<SceneItemPtr> live = node.items();
        macro->addAction(std::make_shared<SceneDeleteItemsActionCrdt>(node.id, live));
        macro->addAction(std::make_shared<RemoveAnchorAction>(*it, 1));
        macro->addAction(std::make_shared<SceneDeleteGroupActionCrdt>(node.id, layer));
        // The copies are made before the macro is pushed, while the group still has its items and
        // its origin.
        pending.append({layer, copyItems(live, node.origin(), true)});
    }
    if (macro->actions().isEmpty()) {
        LOG_DEBUG(lcSceneAnchors, " - no items to re-add");
        return;
    }
    stack.push(macro);
    for (const auto &[layer, copies] : std::as_const(pending)) {
        // Each item is handed over singly, so the items of one former group can find different
        // places in the text.
        for (const SceneItemPtr &copy : copies)
            anchorItem({copy}, layer, None, false);
    }
    // The commit of the pending newlines, pushed just before, joins this step.
    stack.merge(stack.undoCount() - start + 1);
}
