#pragma once

// Undoable changes of which items a node of the scene tree holds. The first redo does the
// work and records, per changed node, the items it took out and put in; every later undo
// and redo is one swap of those records, so items come back as the very objects that were
// in the scene, at their old depth, and no action makes an id again after its first run.

#include "scene/actions/sceneaction.h"
#include "scene/items/sceneitem.h"
#include "scene/model/scenetreenode.h"

#include "crdt/id.h"

#include <QList>
#include <QRectF>

class SceneSwapItemsCrdt : public SceneAction
{
public:
    struct SwapEntry
    {
        crdt::Id nodeId;
        // What the last application took out of the node, and what it put in.
        QList<SceneItemPtr> deleted;
        QList<SceneItemPtr> inserted;
        // In the node's coordinates.
        QRectF rect;
    };

    explicit SceneSwapItemsCrdt(crdt::Id parentId) : m_parentId(parentId) { }

    // Refuses a parent the tree does not hold.
    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

    crdt::Id parentId() const { return m_parentId; }
    const QList<SwapEntry> &entries() const { return m_entries; }
    // For a maker that edits the tree itself and records what it did.
    void addEntry(SwapEntry entry) { m_entries.append(std::move(entry)); }

protected:
    virtual void firstRedo(Scene &scene) = 0;
    // The parent node, with a warning when it is gone.
    SceneTreeNode::NodePtr parentNode(Scene &scene) const;
    // Marks rect (node coordinates of the parent) dirty and grows the scene's bounds by it.
    void markAdded(Scene &scene, const QRectF &rect) const;

    QList<SwapEntry> m_entries;
    bool m_recomputeBounds = true;

private:
    void swap(Scene &scene);

    crdt::Id m_parentId;
    bool m_firstRedoPending = true;
};

class SceneAddItemActionCrdt : public SceneSwapItemsCrdt
{
public:
    SceneAddItemActionCrdt(crdt::Id parentId, SceneItemPtr item);

    const SceneItemPtr &item() const { return m_item; }

protected:
    void firstRedo(Scene &scene) override;

private:
    SceneItemPtr m_item;
};

class SceneAddItemsActionCrdt : public SceneSwapItemsCrdt
{
public:
    SceneAddItemsActionCrdt(crdt::Id parentId, QList<SceneItemPtr> items)
        : SceneSwapItemsCrdt(parentId), m_items(std::move(items))
    { }

protected:
    void firstRedo(Scene &scene) override;

private:
    QList<SceneItemPtr> m_items;
};

class SceneDeleteItemsActionCrdt : public SceneSwapItemsCrdt
{
public:
    // items are taken from the node, by id.
    SceneDeleteItemsActionCrdt(crdt::Id parentId, QList<SceneItemPtr> items)
        : SceneSwapItemsCrdt(parentId), m_items(std::move(items))
    { }

protected:
    void firstRedo(Scene &scene) override;

private:
    QList<SceneItemPtr> m_items;
};

class SceneInsertItemsAfterActionCrdt : public SceneSwapItemsCrdt
{
public:
    SceneInsertItemsAfterActionCrdt(crdt::Id parentId, QList<SceneTreeNode::InsertGroup> groups)
        : SceneSwapItemsCrdt(parentId), m_groups(std::move(groups))
    { }

protected:
    void firstRedo(Scene &scene) override;

private:
    QList<SceneTreeNode::InsertGroup> m_groups;
};

// Its maker changes the tree itself and records each change with addEntry before pushing.
class SceneDeleteAppendItemsCrdt : public SceneSwapItemsCrdt
{
public:
    using SceneSwapItemsCrdt::SceneSwapItemsCrdt;

protected:
    void firstRedo(Scene &scene) override;
};
