/*
 * Holds one node of the scene tree: a sequence of item runs plus name, visibility and anchor
 * fields that carry timestamps. Item queries walk the sequence and pass over deleted runs and runs
 * without a value; region queries first shift the region into the node's own coordinates. Setters
 * such as setName stamp their field with an id from the owning tree, and mergeFrom combines two
 * copies field by field. Bounds are cached, so a change that affects them has to reach
 * invalidateBoundingRect, which also climbs to the parents.
 */
#include "scene/model/scenetreenode.h"

#include "model/scenetreenode-log.h"
#include "scene/model/sceneitem-line.h"

#include "pestd/assert.h"

#include <algorithm>

// Stores the address of the author map, not a copy, so the map has to outlive the node.
SceneTreeNode::SceneTreeNode(const crdt::UuidIndexMap &authors, crdt::Id nodeId,
                             SceneTreeNodeOwner *owningTree)
    : id(nodeId), sequence(authors), m_uuidMap(&authors), m_tree(owningTree)
{ }

SceneTreeNode::~SceneTreeNode() = default;

// Setters that need a new stamp come through here, so a node without a tree can be queried but not
// edited by them. invalidateBoundingRect tests m_tree itself, because such a node may still be
// moved or merged.
SceneTreeNodeOwner &SceneTreeNode::owner() const
{
    PESTD_ASSERT(m_tree != nullptr, "scene tree node {} edited without a tree", id);
    return *m_tree;
}

// Type 0 matches items of any type, and the result keeps the order of the sequence.
QList<SceneItemPtr> SceneTreeNode::items(std::uint8_t type) const
{
    QList<SceneItemPtr> result;
    for (const ItemRun &run : sequence) {
        if (!run.isDeleted() && run.value && (type == 0 || run.value->type() == type))
            result.append(run.value);
    }
    return result;
}

bool SceneTreeNode::hasItems(std::uint8_t type) const
{
    return std::any_of(sequence.begin(), sequence.end(), [type](const ItemRun &run) {
        return !run.isDeleted() && run.value && (type == 0 || run.value->type() == type);
    });
}

// The origin is rounded to whole pixels first, since a QRegion holds integers: with an origin of
// (100.4, 50), a region starting at (120, 60) becomes one starting at (20, 10).
QRegion SceneTreeNode::regionInNode(const QRegion &region) const
{
    // Items of an anchored node are stored relative to its origin.
    return isAnchoredForGeometry() ? region.translated(-m_origin.toPoint()) : region;
}

// The selection is read without null checks, here and in selectionBoundingRect, so it must hold
// valid pointers only.
QSet<crdt::Id> SceneTreeNode::selectedIds() const
{
    QSet<crdt::Id> ids;
    for (const SceneItemPtr &item : m_selection)
        ids.insert(item->id);
    return ids;
}

QList<SceneItemPtr> SceneTreeNode::itemsInRect(const QRect &rect) const
{
    const QRegion region = regionInNode(QRegion(rect));
    QList<SceneItemPtr> result;
    for (const ItemRun &run : sequence) {
        if (!run.isDeleted() && run.value && run.value->isSelectable()
            && run.value->intersectsRegion(region))
            result.append(run.value);
    }
    return result;
}

QSet<crdt::Id> SceneTreeNode::itemIdsInRegion(const RegionRequest &request) const
{
    const QRegion region = regionInNode(request.region);
    const QSet<crdt::Id> selected = request.toggle ? selectedIds() : QSet<crdt::Id>();
    QSet<crdt::Id> result;
    for (const ItemRun &run : sequence) {
        if (run.isDeleted() || !run.value || !run.value->isSelectable())
            continue;
        const SceneItem &item = *run.value;
        bool hit = request.mode == 1 ? item.intersectsRegion(region) : item.isInRegion(region);
        // Toggling is an exclusive or with the current selection: a selected item that is hit
        // drops out, a selected one that is missed stays, and an unselected one that is hit joins.
        // The result is thus the complete new selection, not a difference.
        if (request.toggle)
            hit = hit != selected.contains(item.id);
        if (hit)
            result.insert(item.id);
    }
    return result;
}

// Computed on the first call after an invalidation. For an anchored node the union is moved by the
// origin: item bounds of 10×10 at (0, 0) with origin (100, 50) give 10×10 at (100, 50). Without
// live items the result is a null rectangle.
QRectF SceneTreeNode::boundingRect() const
{
    return m_cachedBoundingRect.get([this] {
        QRectF bounds;
        for (const ItemRun &run : sequence) {
            if (!run.isDeleted() && run.value)
                bounds = bounds.united(run.value->boundingRect());
        }
        if (isAnchoredForGeometry())
            bounds.translate(m_origin);
        return bounds;
    });
}

QRectF SceneTreeNode::selectionBoundingRect() const
{
    QRectF bounds;
    for (const SceneItemPtr &item : m_selection)
        bounds = bounds.united(item->boundingRect());
    return bounds;
}

void SceneTreeNode::invalidateBoundingRect()
{
    // A parent's bounds are made from its children's, so a parent is valid only while its
    // children are: an invalid node has nothing valid above it.
    if (!m_cachedBoundingRect.isValid())
        return;
    m_cachedBoundingRect.invalidate();
    if (!m_tree)
        return;
    const crdt::Id parentId = m_tree->parentOf(id);
    if (parentId.isNull())
        return;
    if (const NodePtr parent = m_tree->findNode(parentId))
        parent->invalidateBoundingRect();
}

std::uint64_t SceneTreeNode::maxCounter() const
{
    return std::max({id.counter(), sequence.clock(), name.timestamp.counter(),
                     visible.timestamp.counter(), anchorId.timestamp.counter(),
                     anchorMode.timestamp.counter(), anchorThreshold.timestamp.counter()});
}

bool SceneTreeNode::operator==(const SceneTreeNode &other) const
{
    const crdt::UuidIndexMap &otherMap = other.uuidMap();
    if (!crdt::idEqualAcrossMaps(id, uuidMap(), other.id, otherMap))
        return false;
    if (name.timestamp != other.name.timestamp || name.value != other.name.value)
        return false;
    if (visible.timestamp != other.visible.timestamp || visible.value != other.visible.value)
        return false;
    if (!crdt::idEqualAcrossMaps(anchorId.timestamp, uuidMap(), other.anchorId.timestamp, otherMap)
        || anchorId.value != other.anchorId.value)
        return false;
    if (anchorMode.timestamp != other.anchorMode.timestamp
        || anchorMode.value != other.anchorMode.value)
        return false;
    if (anchorThreshold.timestamp != other.anchorThreshold.timestamp
        || anchorThreshold.value != other.anchorThreshold.value)
        return false;
    const QList<SceneItemPtr> lines = items(SceneItem::Line);
    const QList<SceneItemPtr> otherLines = other.items(SceneItem::Line);
    if (lines.size() != otherLines.size())
        return false;
    // Compares the i-th live line with the i-th of the other node, so order counts; the size check
    // above keeps both indices in range.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i]->type() != otherLines[i]->type() || !lines[i]->isEqual(*otherLines[i]))
            return false;
    }
    return sequence.hash() == other.sequence.hash();
}

void SceneTreeNode::setName(const QString &newName)
{
    // An unchanged name costs no new id, but a name that was never stamped gets one even if the
    // value is equal. setVisible follows the same rule.
    if (!name.timestamp.isNull() && name.value == newName)
        return;
    name.timestamp = owner().nextId();
    name.value = newName;
}

void SceneTreeNode::setVisible(bool on)
{
    if (!visible.timestamp.isNull() && visible.value == on)
        return;
    visible.timestamp = owner().nextId();
    visible.value = on;
}

// Unlike setName, this takes a new stamp on each call, even for an equal value; the mode and
// threshold setters do so too.
void SceneTreeNode::setAnchorId(crdt::Id anchor)
{
    anchorId.timestamp = owner().nextId();
    anchorId.value = anchor;
}

void SceneTreeNode::setAnchorMode(std::int32_t mode)
{
    anchorMode.timestamp = owner().nextId();
    anchorMode.value = mode;
}

void SceneTreeNode::setAnchorThreshold(float threshold)
{
    anchorThreshold.timestamp = owner().nextId();
    anchorThreshold.value = threshold;
}

// The caller supplies the stamp, so this setter works without a tree.
void SceneTreeNode::setAnchorInitialOriginX(float x, crdt::Id stamp)
{
    AnchorInitialOriginX.value = x;
    AnchorInitialOriginX.timestamp = stamp;
}

// Dropping the cache before the assignment is enough, because the bounds are only recomputed at
// the next boundingRect call, which then sees the new origin.
void SceneTreeNode::setOrigin(QPointF newOrigin)
{
    invalidateBoundingRect();
    m_origin = newOrigin;
}

void SceneTreeNode::mergeFrom(const SceneTreeNode &other)
{
    // The initial origin belongs to the anchoring of this copy and is not merged.
    name.merge(other.name, uuidMap());
    visible.merge(other.visible, uuidMap());
    anchorId.merge(other.anchorId, uuidMap());
    anchorMode.merge(other.anchorMode, uuidMap());
    anchorThreshold.merge(other.anchorThreshold, uuidMap());
    // The flag only ever goes from false to true in a merge; a false in the other copy does not
    // clear it.
    if (other.m_hasMovedItems)
        m_hasMovedItems = true;
    sequence.merge(other.sequence);
    invalidateBoundingRect();
}
