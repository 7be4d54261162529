#pragma once

// One node of a page's scene tree: the root, a layer or a group. Its items stand in a CRDT
// sequence in painting order; a child node stands in it twice, as a group item in the
// sequence (which fixes its place among the items and is replicated like any item) and as
// an entry of the child table (which holds the node object). The tree creates and owns the
// nodes, hands out ids and decides parents.
//
// Nothing here locks: a node is used on its scene's thread, together with its scene.

#include "scene/items/cachedrect.h"
#include "scene/items/sceneitem.h"
#include "scene/model/scenetreenode-owner.h"

#include "crdt/id.h"
#include "crdt/lwwregister.h"
#include "crdt/sequence.h"
#include "crdt/uuidindexmap.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SceneRenderContext;

class SceneTreeNode
{
public:
    using ItemSequence = crdt::Sequence<SceneItemPtr>;
    using ItemRun = ItemSequence::ItemType;
    using Position = ItemSequence::iterator;
    using NodePtr = std::shared_ptr<SceneTreeNode>;

    enum class TraverseReturn : int { Continue = 0, Stop = 1 };
    // Called with a node and its depth below the node traverse was called on (children: 1).
    using TraverseCallback = std::function<TraverseReturn(const NodePtr &node, int depth)>;

    // Items chosen by a region: mode 1 takes those that meet it, any other mode those that
    // lie wholly in it; toggle flips the answer for the selected items.
    struct RegionRequest
    {
        QRegion region;
        std::int32_t mode = 0;
        bool toggle = false;
    };

    // Items to go right after the element with id position, in order.
    struct InsertGroup
    {
        crdt::Id position;
        QList<SceneItemPtr> items;
    };

    // authors is the page's table, which must outlive the node; tree may be null until
    // setTree.
    SceneTreeNode(const crdt::UuidIndexMap &authors, crdt::Id nodeId,
                  SceneTreeNodeOwner *owningTree);
    ~SceneTreeNode();
    SceneTreeNode(const SceneTreeNode &) = delete;
    SceneTreeNode &operator=(const SceneTreeNode &) = delete;

    const crdt::UuidIndexMap &uuidMap() const { return *m_uuidMap; }

    // The root is 0:1.
    crdt::Id id;
    // The node's items in painting order, tombstones included.
    ItemSequence sequence;
    // Last-writer-wins properties; a local write stamps them with the tree's next id.
    crdt::LwwRegister<QString> name;
    crdt::LwwRegister<bool> visible {true, crdt::Id()};
    // The anchor the node is attached to and how; written by the anchoring code.
    crdt::LwwRegister<crdt::Id> anchorId;
    crdt::LwwRegister<std::int32_t> anchorMode;
    crdt::LwwRegister<float> anchorThreshold;
    // Kept for the anchoring code only: neither merged nor compared.
    crdt::LwwRegister<float> AnchorInitialOriginX;
    // The end of the node's stored record that the reader did not decode, written back.
    std::vector<std::uint8_t> trailingBytes;
    // Version bytes of the node's stored record; 0 for a node made here.
    std::uint8_t version = 0;
    std::uint8_t minVersion = 0;

    // --- queries
    // Live items in order; type 0 takes every kind.
    QList<SceneItemPtr> items(std::uint8_t type = 0) const;
    bool hasItems(std::uint8_t type = 0) const;
    // Live selectable items that meet rect (scene coordinates of the node's painting).
    QList<SceneItemPtr> itemsInRect(const QRect &rect) const;
    QSet<crdt::Id> itemIdsInRegion(const RegionRequest &request) const;
    QList<NodePtr> childNodes() const { return m_children.values(); }
    const QHash<crdt::Id, NodePtr> &children() const { return m_children; }
    // Bounds of the live items, moved by the origin when the node is anchored; cached. The
    // render threads painting one scene together may ask at once.
    QRectF boundingRect() const;
    // Without the origin.
    QRectF selectionBoundingRect() const;
    // The largest counter the node uses: its id, its items and its register timestamps.
    std::uint64_t maxCounter() const;
    bool operator==(const SceneTreeNode &other) const;
    bool operator!=(const SceneTreeNode &other) const { return !(*this == other); }

    // --- adding items
    // At the end; the item's new id, null when refused (a transient line, which never
    // stays in a node).
    crdt::Id appendItem(const SceneItemPtr &item);
    void appendItems(const QList<SceneItemPtr> &list);
    // So that it becomes live item number index; a negative index appends.
    crdt::Id insertItemAt(const SceneItemPtr &item, std::int32_t index);
    // In front of element offset of the run at position; the new run (end when refused).
    Position insertItemBefore(Position position, std::uint32_t offset, const SceneItemPtr &item);
    // Each group right after its position id (at the end when that is not here). Groups in
    // sequence order cost one pass.
    void insertItemsAfter(const QList<InsertGroup> &groups);
    // Gives items the undo of a deletion: each comes back under a new id right after the
    // tombstone of its old one, which becomes its moveId unless it had one.
    void reinsertItems(const QList<SceneItemPtr> &list);
    // A run read from a page file or received; always true.
    bool integrate(const ItemRun &item);
    // Takes the other copy's newer registers and merges its runs.
    void mergeFrom(const SceneTreeNode &other);

    // --- selection
    // The items become the selection and are added at the end (with fresh line group ids).
    void setSelection(const QList<SceneItemPtr> &list);
    const QList<SceneItemPtr> &selection() const { return m_selection; }
    // transform is given in painting coordinates; the items come back at the end under new
    // ids, their old runs left as tombstones.
    void transformSelection(const QTransform &transform);
    // The selection becomes copies of itself, added at the end.
    void duplicateSelection();
    // The live selectable items with these ids, in sequence order.
    void select(const QSet<crdt::Id> &ids);
    void clearSelection() { m_selection.clear(); }

    // --- deleting items
    // Items in sequence order cost one pass.
    void deleteItems(const QList<SceneItemPtr> &list);
    bool deleteItemById(crdt::Id itemId);
    void deleteSelectedItems();
    // Eraser strokes below every other item erase nothing: drops them.
    bool deleteEraserLinesAtStart();
    void deleteAll();

    // --- registers and placement
    void setName(const QString &newName);
    void setVisible(bool on);
    void setAnchorId(crdt::Id anchor);
    void setAnchorMode(std::int32_t mode);
    void setAnchorThreshold(float threshold);
    // Value and stamp together, as the anchoring code decides them.
    void setAnchorInitialOriginX(float x, crdt::Id stamp);
    void setOrigin(QPointF newOrigin);
    QPointF origin() const { return m_origin; }
    void setTree(SceneTreeNodeOwner *owningTree) { m_tree = owningTree; }
    SceneTreeNodeOwner *tree() const { return m_tree; }
    // Whether an item with a moveId was ever added or integrated here.
    bool hasMovedItems() const { return m_hasMovedItems; }

    // --- child links
    // Replaces an existing entry; with settle, the group items for the child are settled.
    void addChildNode(const NodePtr &node, bool settle);
    // The child's group items stay in the sequence, unlinked.
    void removeChildNode(crdt::Id childId);
    void clearChildNodes();
    // Places the child's group item at live position index: mode 0 moves it there, mode 1
    // keeps one where it stands, any other mode recreates it. False when the child is not
    // linked here.
    bool setChildPosition(crdt::Id childId, std::int32_t index, std::int32_t mode);
    // Of several live group items for one child only the greatest by idLess stays (linked
    // when the child is here); a null id settles every child.
    void settleGroupItems(crdt::Id childId);
    // A null id unlinks every group item.
    void unlinkGroupItems(crdt::Id childId);

    void invalidateBoundingRect();

    void paint(SceneRenderContext &context);
    // Visits the linked child nodes depth first, in sequence order, down to maxDepth (its
    // largest value: the whole subtree); the node itself is not visited.
    void traverse(const TraverseCallback &callback, std::uint32_t maxDepth);

private:
    Position addItemAt(const SceneItemPtr &item, crdt::Id newId, Position position,
                       std::uint32_t offset);
    void takeNewerLine(const ItemRun &item);
    bool isAnchoredForGeometry() const { return !anchorId.timestamp.isNull(); }
    QRegion regionInNode(const QRegion &region) const;
    QSet<crdt::Id> selectedIds() const;
    bool visitChildren(const TraverseCallback &callback, std::uint32_t maxDepth, int depth);
    SceneTreeNodeOwner &owner() const;

    const crdt::UuidIndexMap *m_uuidMap;
    SceneTreeNodeOwner *m_tree;
    QHash<crdt::Id, NodePtr> m_children;
    QPointF m_origin;
    bool m_hasMovedItems = false;
    QList<SceneItemPtr> m_selection;
    CachedRect m_cachedBoundingRect;
};
