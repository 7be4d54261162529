#pragma once

// Merges the decoded blocks of one page file read into a scene, each as a CRDT operation, in
// the order the file holds them. The migration record comes first and decides what the rest
// may touch: the root text, the tree with its items and the page settings, or nothing.
//
// One integrator serves one read. When it is destroyed it runs finish, unless a step failed
// (markFailed): a partly refused file is left as integrated, without the clean-up that
// assumes a whole one. Either way the scene ends with a layer and its anchor manager active
// with the anchored groups attached.

#include "scene/items/sceneresource.h"
#include "scene/model/migrationinfo.h"
#include "scene/model/scenetreenode.h"

#include "crdt/id.h"
#include "crdt/tree.h"

#include <QSet>

#include <memory>
#include <optional>

class Scene;
struct SceneInfo;
class SceneGlyphRangeItem;
class SceneTextItem;

class SceneIntegrator
{
public:
    explicit SceneIntegrator(Scene *scene);
    ~SceneIntegrator();
    SceneIntegrator(const SceneIntegrator &) = delete;
    SceneIntegrator &operator=(const SceneIntegrator &) = delete;

    Scene *scene() const { return m_scene; }
    bool failed() const { return m_failed; }
    const MigrationInfo::Decision &decision() const { return m_decision; }

    // Merges the file's migration record into the scene's and keeps the decision it gives.
    // False when the decision allows nothing. A scene reset since its last load, or a
    // decision to replace the tree, starts from an empty tree.
    bool integrateMigrationInfo(const MigrationInfo &fileInfo);
    // Always true.
    bool integrateTreeMove(const crdt::Tree::Move &move);
    bool integrateTreeNode(const std::shared_ptr<SceneTreeNode> &node);
    // False for a run with neither a value nor a deletion, and for a glyph range that cannot
    // be tied to the root text.
    bool integrateItem(const SceneTreeNode::ItemRun &item, crdt::Id parent);
    // Installs the root text, or merges it into the scene's. Always true.
    bool integrateRootText(const std::shared_ptr<SceneTextItem> &item);
    // Always true.
    bool integrateSceneInfo(const SceneInfo &info);
    // Always true.
    bool integrateImageTable(const scene::ImageDescMap &table);

    void markFailed() { m_failed = true; }
    void finish();

private:
    // Gives every anchored group directly in a layer to the anchor manager and activates it.
    void attachAnchors();
    // A bound highlight whose characters the merged text lacks leaves its node.
    bool removeGlyphRange(const SceneGlyphRangeItem &glyphs, crdt::Id parent);

    bool treeEnabled() const { return m_decision.integrateTree; }
    bool textEnabled() const { return m_decision.integrateText; }

    Scene *m_scene;
    bool m_failed = false;
    bool m_finished = false;
    MigrationInfo::Decision m_decision;
    // Nodes that received items, for the eraser clean-up.
    QSet<crdt::Id> m_touchedNodes;
    // The node the last item went to: a page's items come node by node, and looking each
    // one's node up in the set again took 1.5 % of reading a page.
    std::optional<crdt::Id> m_lastTouchedNode;
};
