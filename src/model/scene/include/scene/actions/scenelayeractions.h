#pragma once

// Undoable changes of the page's structure: its layers (the group nodes right under the
// root, bottom first), the groups inside them, the current layer and the two display
// switches. Deleting a node only detaches it from its group item, which stays in the
// parent's sequence; undo moves the same node back with the tree's restore option, so it
// returns to its place among its siblings with its id, name and content.

#include "scene/actions/sceneaction.h"
#include "scene/items/sceneitem.h"

#include "crdt/id.h"

#include <QList>
#include <QRectF>
#include <QString>

class SceneAddLayerActionCrdt : public SceneAction
{
public:
    // The editor's limit; a page read from a file may hold more.
    static constexpr int maxLayers = 5;

    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

    crdt::Id layerId() const { return m_layerId; }

private:
    crdt::Id m_layerId;
};

// The layer's own items go with it, and its undo brings them back: a stored page whose
// deleted layer still held strokes would get that layer back at its next load.
class SceneDeleteLayerActionCrdt : public SceneAction
{
public:
    explicit SceneDeleteLayerActionCrdt(crdt::Id layerId) : m_layerId(layerId) { }

    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    int m_index = -1;
    crdt::Id m_layerId;
    int m_currentBefore = -1;
    QRectF m_rect;
    QList<SceneItemPtr> m_items;
};

// The source layer's items are copied to the end of the layer below and its groups moved
// there; the source layer is deleted.
class SceneMergeLayerDownActionCrdt : public SceneAction
{
public:
    SceneMergeLayerDownActionCrdt(crdt::Id srcId, crdt::Id dstId) : m_srcId(srcId), m_dstId(dstId)
    { }

    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    crdt::Id m_srcId;
    crdt::Id m_dstId;
    int m_srcIndex = -1;
    int m_currentBefore = -1;
    QRectF m_rect;
    QList<SceneItemPtr> m_sourceItems;
    QList<SceneItemPtr> m_copies;
    QList<crdt::Id> m_movedGroups;
};

class SceneMoveLayerActionCrdt : public SymmetricSceneAction
{
public:
    SceneMoveLayerActionCrdt(crdt::Id layerId, int targetIndex)
        : m_layerId(layerId), m_targetIndex(targetIndex)
    { }

    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;

private:
    crdt::Id m_layerId;
    int m_targetIndex;
    QRectF m_rect;
};

class SceneSetLayerNameActionCrdt : public SymmetricSceneAction
{
public:
    SceneSetLayerNameActionCrdt(crdt::Id layerId, QString name)
        : m_layerId(layerId), m_name(std::move(name))
    { }

    void redo(Scene &scene) override;

private:
    crdt::Id m_layerId;
    QString m_name;
};

class SceneSetLayerVisibleActionCrdt : public SymmetricSceneAction
{
public:
    SceneSetLayerVisibleActionCrdt(crdt::Id layerId, bool visible)
        : m_layerId(layerId), m_visible(visible)
    { }

    void redo(Scene &scene) override;

private:
    crdt::Id m_layerId;
    bool m_visible;
};

class SceneSetCurrentLayerAction : public SymmetricSceneAction
{
public:
    explicit SceneSetCurrentLayerAction(int index) : m_index(index) { }

    void redo(Scene &scene) override;

private:
    int m_index;
};

// These two keep the negation of what they applied, not what the scene had: their undo
// restores the earlier state only when the applied value differed from it.
class SceneSetBackgroundVisibleAction : public SymmetricSceneAction
{
public:
    explicit SceneSetBackgroundVisibleAction(bool visible) : m_visible(visible) { }

    void redo(Scene &scene) override;

private:
    bool m_visible;
};

class SceneSetRootDocumentVisibleAction : public SymmetricSceneAction
{
public:
    explicit SceneSetRootDocumentVisibleAction(bool visible) : m_visible(visible) { }

    void redo(Scene &scene) override;

private:
    bool m_visible;
};

class SceneCreateGroupActionCrdt : public SceneAction
{
public:
    explicit SceneCreateGroupActionCrdt(crdt::Id parentId) : m_parentId(parentId) { }

    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

    // Null until the first redo.
    crdt::Id groupId() const { return m_groupId; }

private:
    crdt::Id m_parentId;
    crdt::Id m_groupId;
};

class SceneDeleteGroupActionCrdt : public SceneAction
{
public:
    SceneDeleteGroupActionCrdt(crdt::Id groupId, crdt::Id parentId)
        : m_groupId(groupId), m_parentId(parentId)
    { }

    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    crdt::Id m_groupId;
    crdt::Id m_parentId;
    // The strokes and other items the group held, deleted with it.
    QList<SceneItemPtr> m_items;
};
