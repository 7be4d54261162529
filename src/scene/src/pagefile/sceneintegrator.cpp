/*
 * Merges the parts of a page file into a scene that may already have content.
 * integrateMigrationInfo comes first: it switches anchoring off and decides what happens to the
 * tree and the text. The later calls follow that decision and report success for a part that is
 * not wanted, so false means an actual failure there. Nodes that received items are remembered for
 * finish, which tidies up and switches anchoring on again. The destructor calls finish unless the
 * read failed.
 */
#include "scene/sceneintegrator.h"

#include "pagefile/scenefile-log.h"
#include "scene/scene.h"
#include "scene/sceneactionstack.h"
#include "scene/sceneanchormanager.h"
#include "scene/sceneglyphrange.h"
#include "scene/scenetextitem.h"
#include "scene/scenetree.h"

#include "crdt/textdocument.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <limits>

SceneIntegrator::SceneIntegrator(Scene *scene) : m_scene(scene)
{
    PESTD_ASSERT(scene != nullptr, "an integrator needs a scene");
}

SceneIntegrator::~SceneIntegrator()
{
    if (!m_failed) {
        finish();
        return;
    }
    // The clean-up assumes a whole file and is skipped, but anchoring must not stay off for
    // the rest of the scene's life.
    if (m_anchorsDeactivated) {
        if (SceneAnchorManager *anchors = m_scene->anchorManager())
            anchors->activate();
    }
}

bool SceneIntegrator::integrateMigrationInfo(const MigrationInfo &fileInfo)
{
    if (SceneAnchorManager *anchors = m_scene->anchorManager())
        anchors->deactivate();
    m_anchorsDeactivated = true;

    m_decision = m_scene->migration().integrate(fileInfo);
    // Nothing of the file is wanted. Anchoring is already off at this point and comes back through
    // finish or the destructor.
    if (m_decision == MigrationInfo::Decision::all(false))
        return false;

    // A reset scene holds only the first layer it made for itself; the file brings its own.
    const bool clearTree
        = m_decision.integrateTree && (m_decision.resetTree || m_scene->pristine());
    if (m_decision.resetText && m_decision.integrateText)
        m_scene->clearRootDocument();
    if (clearTree)
        m_scene->tree().clear();
    // Undo steps may refer to content that the reset removed, so none are kept.
    if (m_decision.resetText || m_decision.resetTree)
        m_scene->actionStack()->clear();
    // Built after any clearing, so that it describes the tree the file's moves will meet; finish
    // drops it again.
    if (m_decision.integrateTree)
        m_scene->tree().buildMoveInfo();
    return true;
}

bool SceneIntegrator::integrateTreeMove(const crdt::Tree::Move &move)
{
    if (treeEnabled())
        m_scene->tree().integrateMove(move);
    return true;
}

bool SceneIntegrator::integrateTreeNode(const std::shared_ptr<SceneTreeNode> &node)
{
    if (!treeEnabled())
        return true;
    return m_scene->tree().integrateNode(node);
}

bool SceneIntegrator::integrateItem(const SceneTreeNode::ItemRun &item, crdt::Id parent)
{
    // A run must hold an item or stand for deleted ones. One with neither is refused even when the
    // tree is not being integrated.
    if (!item.value && item.deletedLength == 0)
        return false;
    if (!treeEnabled())
        return true;

    SceneGlyphRangeItem *glyphs = nullptr;
    if (item.value && item.value->type() == SceneItem::GlyphRange) {
        // The type value alone does not prove the class, so the cast is checked before the range
        // is used.
        glyphs = dynamic_cast<SceneGlyphRangeItem *>(item.value.get());
        if (!glyphs) {
            LOG_WARNING(lcSceneFile, "attempt to integrate an invalid glyph range item");
            return false;
        }
        // A bound range refers to characters of the root text, so the text has to be integrated
        // before such items.
        if (glyphs->isBound() && !m_scene->rootText()) {
            LOG_WARNING(lcSceneFile,
                        "attempt to integrate a glyph range item into non-existing root document");
            return false;
        }
    }
    if (!m_scene->tree().integrateItem(item, parent))
        return false;
    // Recorded only after the item was accepted, so finish does not visit a node for a refused
    // one.
    m_touchedNodes.insert(parent);
    // A bound range follows the characters it covers; an unbound one keeps what it stored.
    if (glyphs && glyphs->isBound() && item.deletedLength == 0) {
        SceneTextItem &text = *m_scene->rootText();
        glyphs->connectToText(text);
        glyphs->resolveVisualPosition(text, true);
    }
    return true;
}

bool SceneIntegrator::integrateRootText(const std::shared_ptr<SceneTextItem> &item)
{
    if (!textEnabled() || !item)
        return true;
    // A scene without a text adopts the file's item itself; otherwise the existing object stays
    // and takes in the other's content.
    const std::shared_ptr<SceneTextItem> &current = m_scene->rootText();
    if (!current) {
        m_scene->setRootTextItem(item);
        return true;
    }
    // The cursor stays on the character it stood before, wherever the merge moves it.
    const crdt::TextDocument &document = current->crdtDocument();
    const int before = current->cursorIndex();
    const crdt::Id atCursor
        = before >= 0 && before < document.length() ? document.idAt(before) : crdt::Id();
    current->updateTextWidthDuringMerge(*item);
    // Used when the cursor stood at the end or its character is not found: the index stays, cut to
    // the new length. A cursor at 10 in a text of length 10 remains at 10 if the merge makes it 14
    // long. A cursor before the character at index 3 moves to 5 when two characters arrive ahead
    // of it.
    int after = std::min(before, current->crdtDocument().length());
    if (atCursor.counter() != 0) {
        const int found = current->crdtDocument().lookupItem(atCursor).position;
        if (found >= 0)
            after = found;
    }
    if (after != before) {
        LOG_DEBUG(lcSceneFile, "updated focus from cursor {} to {}", before, after);
        current->setCursorIndex(after, 0);
    }
    return true;
}

bool SceneIntegrator::integrateSceneInfo(const SceneInfo &info)
{
    if (!treeEnabled())
        return true;
    // Register by register: a load into a reset scene takes the file's values, a merge
    // keeps the newer write of each setting.
    SceneInfo &mine = m_scene->info();
    const crdt::UuidIndexMap &authors = m_scene->authors();
    mine.currentLayer.merge(info.currentLayer, authors);
    mine.backgroundVisible.merge(info.backgroundVisible, authors);
    mine.rootDocumentVisible.merge(info.rootDocumentVisible, authors);
    mine.extendedContentRect.merge(info.extendedContentRect, authors);
    mine.lwwPaperSizeF.merge(info.lwwPaperSizeF, authors);
    mine.preferredLayout.merge(info.preferredLayout, authors);
    // These bytes are not merged by time: the file's always replace the scene's.
    mine.trailingBytes = info.trailingBytes;
    return true;
}

bool SceneIntegrator::integrateImageTable(const scene::ImageDescMap &table)
{
    if (treeEnabled())
        m_scene->resourceManager().merge(table, m_scene->authors());
    return true;
}

void SceneIntegrator::finish()
{
    if (m_finished)
        return;
    // Set before the work, so that the destructor's call after an explicit one returns at once.
    m_finished = true;
    SceneTree &tree = m_scene->tree();
    if (treeEnabled()) {
        tree.restoreDeletedNodes();
        // An eraser line uncovers what lies under earlier strokes of its own node, so one at the
        // start has nothing to act on. Ids without a node in the tree are passed over.
        for (const crdt::Id &id : std::as_const(m_touchedNodes)) {
            if (const SceneTree::NodePtr node = tree.findNode(id))
                node->deleteEraserLinesAtStart();
        }
    }
    m_scene->setPristine(false);
    // Ids handed out after the read must not repeat the text's.
    if (const std::shared_ptr<SceneTextItem> &text = m_scene->rootText()) {
        const std::uint64_t clock = text->crdtDocument().sequence().clock();
        // A clock that has reached maxCounter is not passed on.
        if (clock < crdt::Id::maxCounter)
            tree.observeId(clock);
    }
    tree.clearMoveInfo();
    // Anchoring comes back last, once the tree and the text have settled.
    if (SceneAnchorManager *anchors = m_scene->anchorManager())
        anchors->activate();
}
