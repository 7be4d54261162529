#pragma once

// The tree of layers and groups of one page scene. It owns the table of every node by id
// (deleted nodes included: a deleted node is only detached and comes back when a move gives
// it a parent again), hands out the local author's ids, and keeps the parent of every node
// in a replicated move log, so that copies of a page edited on several devices end with the
// same tree and never with a cycle. The nodes themselves hold the items, the group items
// that place children among them, and the links to their child node objects.
//
// The root is 0:1 and holds the layers. Ids handed out start at counter 11, so counters 1
// to 10 never come from any author.
//
// Used on the scene's thread only, like the scene.

#include "scene/model/scenetreenode-owner.h"
#include "scene/model/scenetreenode.h"

#include "crdt/id.h"
#include "crdt/tree.h"
#include "crdt/uuidindexmap.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Scene;

class SceneTree : public SceneTreeNodeOwner
{
public:
    using NodePtr = std::shared_ptr<SceneTreeNode>;
    // moveId -> (the item that carries it, the node holding that item), while an
    // integration runs.
    using MoveInfo = QHash<crdt::Id, std::pair<crdt::Id, crdt::Id>>;

    static constexpr crdt::Id rootId {0, 1};

    // The author table must outlive the tree; scene may be null (then integrated items get
    // no scene).
    SceneTree(Scene *scene, const crdt::UuidIndexMap *uuidMap);
    ~SceneTree();
    SceneTree(const SceneTree &) = delete;
    SceneTree &operator=(const SceneTree &) = delete;

    // --- ids
    // Ids made before the author is set carry author index 0.
    void setAuthor(std::uint16_t author);
    crdt::Id nextId() override;
    // A run of count ids (first, last); two null ids for a count below 1.
    std::pair<crdt::Id, crdt::Id> nextIds(int count);
    // Raises the counter to a counter met elsewhere (below 2^48).
    void observeId(std::uint64_t counter);
    crdt::Id counter() const { return m_counter; }

    // --- queries
    NodePtr rootNode() const;
    NodePtr findNode(crdt::Id id) const override;
    bool hasNode(crdt::Id id) const { return m_nodes.contains(id); }
    // Null for a deleted node and for one the move log does not hold.
    crdt::Id parentOf(crdt::Id id) const override { return m_moves.parentOf(id); }
    // The chain of parents does not reach the root.
    bool isDetached(crdt::Id id) const;
    // The node and every ancestor up to the root exist, are live and attached, and the
    // chain of parents does not return to a node; warns about a missing node and a loop.
    bool detectRecursion(crdt::Id id) const;
    // Attached, visible all the way up.
    bool isNodeVisible(crdt::Id id) const;
    // Every node, deleted ones included, by idLess.
    std::vector<NodePtr> sortedNodes() const;
    const QHash<crdt::Id, NodePtr> &nodes() const { return m_nodes; }
    const crdt::Tree &moves() const { return m_moves; }
    const MoveInfo &moveInfo() const { return m_moveInfo; }
    Scene *scene() const override { return m_scene; }

    // --- local edits. Positions count live items of the parent; a negative one means after
    // the last. Refusals log a warning and change nothing.
    // The new node's id, null when the parent is not here.
    crdt::Id addNode(crdt::Id parent, const QString &name, int position);
    // tryRestore 1: the parent keeps a live group item that already names the node.
    bool changeParent(crdt::Id node, crdt::Id parent, int position, int tryRestore);
    // Among its siblings; no move record (sibling order lives in the parent's items).
    bool changePosition(crdt::Id node, int position);
    // Detaches the node; it stays in the table with its items.
    bool deleteNode(crdt::Id node);
    // Back to a tree with only a new root; ids carry author index 0 until setAuthor.
    void clear();

    // --- integration of stored or received content, in the order: clear (when asked),
    // buildMoveInfo, the blocks, restoreDeletedNodes, clearMoveInfo.
    bool integrateItem(const SceneTreeNode::ItemRun &item, crdt::Id parent);
    void integrateMove(const crdt::Tree::Move &move);
    // Always true.
    bool integrateNode(const NodePtr &node);
    void buildMoveInfo();
    // Relinks every node from the move log and brings back deleted nodes that still hold
    // lines (stored by a version that could delete a layer by mistake).
    void restoreDeletedNodes();
    void clearMoveInfo() { m_moveInfo.clear(); }
    // Another tree of the same document.
    void merge(const SceneTree &other);

    // Moves and nodes; neither the counter nor the move information.
    bool operator==(const SceneTree &other) const;
    bool operator!=(const SceneTree &other) const { return !(*this == other); }

private:
    // Whether linking node below parent would put the root below a node or close a cycle.
    bool closesCycle(crdt::Id node, crdt::Id parent) const;
    NodePtr makeNode(crdt::Id id);
    void settleMove(crdt::Id moveId, crdt::Id itemId, crdt::Id parent, SceneTreeNode &node);
    void raiseCounter(std::uint64_t counter);

    MoveInfo m_moveInfo;
    const crdt::UuidIndexMap *m_uuidMap;
    crdt::Tree m_moves;
    crdt::Id m_counter {0, 10};
    QHash<crdt::Id, NodePtr> m_nodes;
    Scene *m_scene;
};
