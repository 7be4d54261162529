/*
 * Keeps scene nodes in a map by id and their parentage in a separate move log. Structural edits
 * touch both sides: the parent node gets or loses the child link, and the log gets a record under
 * a fresh id. Records and group items draw those ids from one counter, which is also raised past
 * ids that come from elsewhere. Questions about ancestry climb the log's parents towards rootId. A
 * deleted or moved node stays in the map, so it can be linked again later.
 */
#include "scene/model/scenetree.h"

#include "model/scenetree-log.h"
#include "model/scenetreenode-log.h"
#include "scene/model/scenegroupitem.h"

#include "pestd/assert.h"
#include "shared/log.h"

#include <QSet>

#include <algorithm>

namespace {

// A zero counter means no id, whatever the author part holds.
bool sceneTreeIdValid(crdt::Id id)
{
    return id.counter() != 0;
}

} // namespace

// The author table is kept by pointer and used again for new nodes and sorting, so it must outlive
// the tree.
SceneTree::SceneTree(Scene *scene, const crdt::UuidIndexMap *uuidMap)
    : m_uuidMap(uuidMap), m_moves(*uuidMap), m_scene(scene)
{
    PESTD_ASSERT(uuidMap != nullptr, "scene tree without an author table");
    m_nodes.insert(rootId, makeNode(rootId));
}

SceneTree::~SceneTree()
{
    // Undo actions and group items may keep nodes alive after the tree; they must not reach
    // back into it.
    for (const NodePtr &node : std::as_const(m_nodes))
        node->setTree(nullptr);
}

// Only builds the node; the caller must put it into m_nodes, or findNode will not see it.
SceneTree::NodePtr SceneTree::makeNode(crdt::Id id)
{
    return std::make_shared<SceneTreeNode>(*m_uuidMap, id, this);
}

// The counter carries on under the new author. The move log keeps an author of its own, which has
// to change together with this one.
void SceneTree::setAuthor(std::uint16_t author)
{
    m_counter = crdt::Id(author, m_counter.counter());
    m_moves.setAuthor(author);
}

crdt::Id SceneTree::nextId()
{
    m_counter = m_counter + 1;
    return m_counter;
}

// Reserves a block and returns its first and last id, both inclusive: with the counter at 10, a
// count of 3 gives 11 and 13, and nextId then gives 14. A count below 1 reserves nothing and
// returns two null ids.
std::pair<crdt::Id, crdt::Id> SceneTree::nextIds(int count)
{
    if (count < 1) {
        LOG_WARNING(lcSceneTreeNode, "invalid next id request: {}", count);
        return {};
    }
    const crdt::Id first = m_counter + 1;
    m_counter = m_counter + static_cast<std::uint64_t>(count);
    return {first, m_counter};
}

void SceneTree::observeId(std::uint64_t counter)
{
    PESTD_ASSERT(counter <= crdt::Id::maxCounter, "observed counter {} exceeds 48 bits", counter);
    raiseCounter(counter);
}

// Only ever raises, and keeps the tree's own author: at 20, a seen 50 makes the next id 51, while
// a seen 7 changes nothing. Ids made after a merge thus follow the merged ones.
void SceneTree::raiseCounter(std::uint64_t counter)
{
    if (m_counter.counter() < counter)
        m_counter = crdt::Id(m_counter.author(), counter);
}

SceneTree::NodePtr SceneTree::rootNode() const
{
    return m_nodes.value(rootId);
}

SceneTree::NodePtr SceneTree::findNode(crdt::Id id) const
{
    return m_nodes.value(id);
}

// Climbs the logged parents until the root (attached) or until a node is unknown to the log or has
// no parent (detached). Descendants of a deleted node therefore count as detached too, although
// their own parent entry is intact.
bool SceneTree::isDetached(crdt::Id id) const
{
    if (id == rootId)
        return false;
    // The move log keeps its relation free of cycles, except what a damaged file stored
    // through unchecked creations; a walk longer than the log's node count has gone round
    // one and never reaches the root.
    std::size_t steps = m_moves.parents().size();
    crdt::Id x = id;
    while (true) {
        if (!m_moves.contains(x))
            return true;
        const crdt::Id up = m_moves.parentOf(x);
        if (!sceneTreeIdValid(up))
            return true;
        if (up == rootId)
            return false;
        if (steps-- == 0)
            return true;
        x = up;
    }
}

// Returns true when the climb from id reaches the root with each node on the way present in the
// map. A null or detached id, a missing node or a repeated one gives false.
bool SceneTree::detectRecursion(crdt::Id id) const
{
    if (!sceneTreeIdValid(id) || isDetached(id))
        return false;
    QSet<crdt::Id> seen;
    for (crdt::Id x = id; x != rootId && sceneTreeIdValid(x); x = parentOf(x)) {
        if (!findNode(x)) {
            LOG_WARNING(lcSceneTree, "Unable to find node from Id: {}", x);
            return false;
        }
        if (isDetached(x))
            return false;
        if (seen.contains(x)) {
            LOG_WARNING(lcSceneTree, "Recursive tree detected: {}", x);
            return false;
        }
        seen.insert(x);
    }
    return true;
}

// A node shows only if it and each ancestor below the root are visible, so hiding one node hides
// its whole subtree. The root's own flag is not consulted.
bool SceneTree::isNodeVisible(crdt::Id id) const
{
    if (!sceneTreeIdValid(id) || isDetached(id))
        return false;
    QSet<crdt::Id> seen;
    crdt::Id x = id;
    while (true) {
        if (x == rootId)
            return true;
        const NodePtr node = findNode(x);
        if (!node) {
            LOG_WARNING(lcSceneTree, "Unable to find node from Id: {}", x);
            return false;
        }
        if (!node->visible.value)
            return false;
        if (seen.contains(x)) {
            LOG_WARNING(lcSceneTree, "Recursive tree detected: {}", x);
            return false;
        }
        seen.insert(x);
        x = parentOf(x);
        if (!sceneTreeIdValid(x))
            return true;
    }
}

// Sorting by id and author table makes the order independent of how the map happens to iterate.
std::vector<SceneTree::NodePtr> SceneTree::sortedNodes() const
{
    std::vector<NodePtr> sorted(m_nodes.cbegin(), m_nodes.cend());
    std::sort(sorted.begin(), sorted.end(), [this](const NodePtr &a, const NodePtr &b) {
        return crdt::idLess(a->id, b->id, *m_uuidMap);
    });
    return sorted;
}

crdt::Id SceneTree::addNode(crdt::Id parent, const QString &name, int position)
{
    const NodePtr parentNode = findNode(parent);
    if (!parentNode) {
        LOG_WARNING(lcSceneTree, "Can't find parent: {}", parent);
        return {};
    }
    // The creation record, then the name, then the group item: each takes the next id.
    const crdt::Id id = nextId();
    m_moves.add(id, 0, 0, parent);
    const NodePtr node = makeNode(id);
    // An empty name takes no id. From a counter of 10, a named node uses 11 for the record, 12 for
    // the name and 13 for the group item; an unnamed one uses 12 for the group item.
    if (!name.isEmpty())
        node->setName(name);
    parentNode->insertItemAt(std::make_shared<SceneGroupItem>(id, node), position);
    m_nodes.insert(id, node);
    parentNode->addChildNode(node, false);
    return id;
}

// The checks come before the first change, so a refused move uses no id and leaves links and log
// alone. The position and tryRestore go to setChildPosition as index and mode; a position of -1
// appends.
bool SceneTree::changeParent(crdt::Id node, crdt::Id parent, int position, int tryRestore)
{
    LOG_DEBUG(lcSceneTree, "changeParent: node: {} parent: {} pos: {} tryRestore: {}", node, parent,
              position, tryRestore == 1);
    if (node == rootId) {
        LOG_WARNING(lcSceneTree, "changeParent: Can't change parent of root id to: {}", parent);
        return false;
    }
    const NodePtr nodePtr = findNode(node);
    if (!nodePtr) {
        LOG_WARNING(lcSceneTree, "changeParent: Can't find node with id {}", node);
        return false;
    }
    const NodePtr parentNode = findNode(parent);
    if (!parentNode) {
        LOG_WARNING(lcSceneTree, "changeParent: Can't find parent with id {}", parent);
        return false;
    }
    if (parent == node) {
        LOG_WARNING(lcSceneTree, "changeParent: Trying to set ourself as parent");
        return false;
    }
    // With A holding B and B holding C, moving A under C is refused: C's parent is B, and A is an
    // ancestor of B.
    if (m_moves.contains(parent)) {
        const crdt::Id above = m_moves.parentOf(parent);
        if (above == node || above == parent || m_moves.isAncestor(node, above)) {
            LOG_WARNING(lcSceneTree,
                        "changeParent: nodeId is already parent of parent. Would create a cycle");
            return false;
        }
    }
    // Read before the move is logged, because parentOf gives the new parent afterwards.
    const crdt::Id oldParent = m_moves.parentOf(node);
    if (oldParent == parent) {
        LOG_DEBUG(lcSceneTree, "changeParent: No change");
        return false;
    }
    // The link has to come first: setChildPosition looks the child up among the children and gives
    // up if it is not there.
    parentNode->addChildNode(nodePtr, false);
    parentNode->setChildPosition(node, position, tryRestore);
    m_moves.move(nextId(), node, 0, 0, parent);
    // The old parent's group items for the node stay in its sequence, unlinked: they are
    // replicated items, and a concurrent edit may still place the node there.
    if (const NodePtr old = findNode(oldParent))
        old->removeChildNode(node);
    return true;
}

// The parent stays the same, so no move is logged; only the parent's group items change. A deleted
// node has no parent to be found and gives false.
bool SceneTree::changePosition(crdt::Id node, int position)
{
    if (!hasNode(node)) {
        LOG_WARNING(lcSceneTree, "changePosition: Can't find node with id {}", node);
        return false;
    }
    const crdt::Id parent = m_moves.parentOf(node);
    const NodePtr parentNode = findNode(parent);
    if (!parentNode) {
        LOG_WARNING(lcSceneTree, "changePosition: Can't find parent with id {}", parent);
        return false;
    }
    parentNode->setChildPosition(node, position, 0);
    return true;
}

// Unlinks the node and logs the removal, but keeps it with its items in m_nodes;
// restoreDeletedNodes relies on that to bring back a node that still holds lines.
bool SceneTree::deleteNode(crdt::Id node)
{
    if (node == rootId) {
        LOG_WARNING(lcSceneTree, "deleteNode: Can't delete root node {}", node);
        return false;
    }
    if (!hasNode(node)) {
        LOG_WARNING(lcSceneTree, "deleteNode: Can't find node with id {}", node);
        return false;
    }
    if (isDetached(node)) {
        LOG_WARNING(lcSceneTree, "deleteNode: Node already deleted {}", node);
        return false;
    }
    if (const NodePtr parentNode = findNode(m_moves.parentOf(node)))
        parentNode->removeChildNode(node);
    m_moves.remove(nextId(), node);
    return true;
}

// The author falls back to 0 as well, so setAuthor is needed again before ids are made for another
// author. The root is put back at once because rootNode expects it in the map.
void SceneTree::clear()
{
    m_nodes.clear();
    m_counter = crdt::Id(0, 10);
    m_moves.clear();
    m_nodes.insert(rootId, makeNode(rootId));
}

// Equal sizes plus a match for each key mean the same set of nodes. The id counter takes no part,
// so trees that differ only in it are equal.
bool SceneTree::operator==(const SceneTree &other) const
{
    if (!(m_moves == other.m_moves) || m_nodes.size() != other.m_nodes.size())
        return false;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        const NodePtr theirs = other.findNode(it.key());
        if (!theirs || *it.value() != *theirs)
            return false;
    }
    return true;
}
