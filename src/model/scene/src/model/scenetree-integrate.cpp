#include "scene/model/scenetree.h"

#include "model/scenetree-log.h"
#include "scene/items/sceneitem.h"

#include "shared/log.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

bool sceneTreeCounterValid(crdt::Id id)
{
    return id.counter() != 0;
}

} // namespace

void SceneTree::integrateMove(const crdt::Tree::Move &move)
{
    // A record read twice (two files of one page, or a file over content it came from) must
    // not be applied twice. Only a record no newer than the log's end can be in it.
    const crdt::Tree::Log &log = m_moves.log();
    bool known = false;
    if (!log.empty() && log.back().move.id.counter() >= move.id.counter()) {
        known = std::any_of(log.rbegin(), log.rend(), [&](const crdt::Tree::LogEntry &entry) {
            return entry.move.id == move.id;
        });
    }
    if (!known)
        m_moves.integrate(move);
    raiseCounter(move.id.counter());
}

bool SceneTree::integrateNode(const NodePtr &node)
{
    node->setTree(this);
    if (const NodePtr existing = findNode(node->id))
        existing->mergeFrom(*node);
    else
        m_nodes.insert(node->id, node);
    observeId(node->maxCounter());
    return true;
}

bool SceneTree::integrateItem(const SceneTreeNode::ItemRun &item, crdt::Id parent)
{
    NodePtr node = findNode(parent);
    if (!node) {
        if (!m_moves.contains(parent)) {
            LOG_WARNING(lcSceneTree,
                        "Trying to integrate item with id= {} to a non-existing parent= {}",
                        item.id, parent);
            return false;
        }
        // Its node block is missing or comes later; restoreDeletedNodes links it.
        LOG_WARNING(lcSceneTree, "Unable to find node with id= {} , but it should be present",
                    parent);
        node = makeNode(parent);
        m_nodes.insert(parent, node);
    }
    if (item.value) {
        item.value->id = item.id;
        item.value->parentId = parent;
        if (m_scene)
            item.value->setScene(m_scene);
    }
    if (!node->integrate(item))
        return false;
    const crdt::Id last = item.deletedLength < 2 ? item.id : item.id + (item.deletedLength - 1);
    raiseCounter(last.counter());
    if (item.deletedLength == 0 && item.value && sceneTreeCounterValid(item.value->moveId))
        settleMove(item.value->moveId, item.id, parent, *node);
    return true;
}

// An item moved on two devices at once (re-inserted under a new id each time, both
// carrying the id it was moved from) would show twice. Of the live items with one moveId
// the one whose id comes last by idLessAuthorDescending survives, whichever arrives first:
//
//   1. moveId not met before          -> remember (item, node)
//   2. the remembered item itself     -> nothing
//   3. incoming precedes remembered   -> delete the incoming item
//   4. remembered precedes incoming   -> delete the remembered one (when its node is still
//                                        here) and remember the incoming
void SceneTree::settleMove(crdt::Id moveId, crdt::Id itemId, crdt::Id parent, SceneTreeNode &node)
{
    LOG_DEBUG(lcSceneTree, "found move in integrate: move id: {} item id: {}", moveId, itemId);
    const auto it = m_moveInfo.find(moveId);
    if (it == m_moveInfo.end()) {
        LOG_DEBUG(lcSceneTree, " - first occurance");
        m_moveInfo.insert(moveId, {itemId, parent});
        return;
    }
    if (it.value() == std::pair(itemId, parent)) {
        LOG_DEBUG(lcSceneTree, " - ducplicate occurance");
        return;
    }
    const auto [existingItem, existingNode] = it.value();
    LOG_DEBUG(lcSceneTree, " - existing item: {}", existingItem);
    if (crdt::idLessAuthorDescending(itemId, existingItem, *m_uuidMap)) {
        LOG_DEBUG(lcSceneTree, " - delete incomming {}", itemId);
        node.deleteItemById(itemId);
    } else if (const NodePtr holder = findNode(existingNode)) {
        LOG_DEBUG(lcSceneTree, " - delete previous {}", existingItem);
        holder->deleteItemById(existingItem);
        it.value() = {itemId, parent};
    }
}

void SceneTree::buildMoveInfo()
{
    rootNode()->traverse(
        [this](const NodePtr &node, int) {
            if (!node->hasMovedItems())
                return SceneTreeNode::TraverseReturn::Continue;
            for (const SceneItemPtr &item : node->items()) {
                if (!sceneTreeCounterValid(item->moveId))
                    continue;
                LOG_DEBUG(lcSceneTree, "build: move id: {}  item id: {}", item->moveId, item->id);
                if (!m_moveInfo.contains(item->moveId))
                    m_moveInfo.insert(item->moveId, {item->id, node->id});
            }
            return SceneTreeNode::TraverseReturn::Continue;
        },
        std::numeric_limits<std::uint32_t>::max());
}

// Creation records take their parent unchecked, so a damaged file can hold a cycle, even
// one through the root. Child links follow the parents, and a cycle of links would keep its
// nodes alive forever and send every walk from the root round it: the root is never linked
// below anything, and a node whose parents lead back to it stays unlinked.
bool SceneTree::closesCycle(crdt::Id node, crdt::Id parent) const
{
    if (node == rootId)
        return true;
    std::size_t steps = m_moves.parents().size();
    for (crdt::Id x = parent; x != rootId && m_moves.contains(x); x = m_moves.parentOf(x)) {
        if (x == node || steps-- == 0)
            return true;
    }
    return false;
}

void SceneTree::restoreDeletedNodes()
{
    for (const NodePtr &node : std::as_const(m_nodes))
        node->clearChildNodes();

    // In id order, so that the local moves made below take their ids alike on every run.
    std::vector<std::pair<crdt::Id, crdt::Id>> held;
    held.reserve(m_moves.parents().size());
    for (const auto &[id, value] : m_moves.parents())
        held.emplace_back(id, value.parent);
    std::sort(held.begin(), held.end());

    for (const auto &[id, parent] : held) {
        NodePtr node = findNode(id);
        if (!node) {
            node = makeNode(id);
            m_nodes.insert(id, node);
        }
        if (sceneTreeCounterValid(parent)) {
            if (closesCycle(id, parent)) {
                LOG_WARNING(lcSceneTree, "Node {} under {} would close a cycle, left unlinked", id,
                            parent);
                continue;
            }
            if (const NodePtr parentNode = findNode(parent))
                parentNode->addChildNode(node, true);
            continue;
        }
        // Older versions could delete a layer that still held strokes; nodes they stored
        // (block version 1 and below) stay as they are.
        if (node->version <= 1 || !node->hasItems(SceneItem::Line))
            continue;
        crdt::Id lastParent;
        const crdt::Tree::Log &log = m_moves.log();
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->move.node == id) {
                lastParent = it->previousParent();
                break;
            }
        }
        LOG_WARNING(lcSceneTree, "Found deleted node {} with valid lines, restoring to parent: {}",
                    id, lastParent);
        if (sceneTreeCounterValid(lastParent))
            changeParent(id, lastParent, -1, 1);
    }
}

void SceneTree::merge(const SceneTree &other)
{
    raiseCounter(other.m_counter.counter());
    for (const NodePtr &theirs : other.sortedNodes()) {
        if (const NodePtr mine = findNode(theirs->id)) {
            mine->mergeFrom(*theirs);
            continue;
        }
        const NodePtr node = makeNode(theirs->id);
        node->version = theirs->version;
        node->minVersion = theirs->minVersion;
        node->trailingBytes = theirs->trailingBytes;
        node->mergeFrom(*theirs);
        m_nodes.insert(node->id, node);
    }
    m_moves.merge(other.m_moves.log());
    restoreDeletedNodes();
}
