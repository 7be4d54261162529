#include "pagefile/sceneintegrator.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/model/scenetree.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/text/scenetextitem.h"
#include "serialization/scenefile-log.h"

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
    // The clean-up assumes a whole file and is skipped, but the page must stay editable: a
    // scene without a layer or with anchoring switched off refuses strokes.
    m_scene->ensureLayer();
    attachAnchors();
}

bool SceneIntegrator::integrateMigrationInfo(const MigrationInfo &fileInfo)
{
    if (SceneAnchorManager *anchors = m_scene->anchorManager())
        anchors->deactivate();

    m_decision = m_scene->migration().integrate(fileInfo);
    if (m_decision == MigrationInfo::Decision::all(false))
        return false;

    // A reset scene holds only the first layer it made for itself; the file brings its own.
    const bool clearTree
        = m_decision.integrateTree && (m_decision.resetTree || m_scene->pristine());
    if (m_decision.resetText && m_decision.integrateText)
        m_scene->clearRootDocument();
    if (clearTree)
        m_scene->tree().clear();
    if (m_decision.resetText || m_decision.resetTree)
        m_scene->actionStack()->clear();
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
    if (!item.value && item.deletedLength == 0)
        return false;
    if (!treeEnabled())
        return true;
    if (!m_scene->tree().integrateItem(item, parent))
        return false;
    if (m_lastTouchedNode != parent) {
        m_touchedNodes.insert(parent);
        m_lastTouchedNode = parent;
    }
    if (!item.value || item.value->type() != SceneItem::GlyphRange || item.deletedLength != 0)
        return true;
    auto *glyphs = dynamic_cast<SceneGlyphRangeItem *>(item.value.get());
    if (!glyphs) {
        LOG_WARNING(lcSceneFile, "attempt to integrate an invalid glyph range item");
        return false;
    }
    // An unbound range keeps what it stored; a bound one follows the characters it covers.
    if (!glyphs->isBound())
        return true;
    const std::shared_ptr<SceneTextItem> &text = m_scene->rootText();
    if (!text) {
        LOG_WARNING(lcSceneFile,
                    "attempt to integrate a glyph range item into non-existing root document");
        return false;
    }
    if (glyphs->resolveVisualPosition(*text, true)) {
        glyphs->connectToText(*text);
        return true;
    }
    return removeGlyphRange(*glyphs, parent);
}

bool SceneIntegrator::removeGlyphRange(const SceneGlyphRangeItem &glyphs, crdt::Id parent)
{
    const SceneTree::NodePtr node = m_scene->tree().findNode(parent);
    if (!node) {
        LOG_WARNING(lcSceneFile, "Cannot find glyph id={}'s parent id={}", glyphs.id, parent);
        return false;
    }
    if (node->deleteItemById(glyphs.id)) {
        LOG_WARNING(
            lcSceneFile,
            "Force removed glyph id={} (from parent id={}), since it failed to update range",
            glyphs.id, parent);
        return true;
    }
    LOG_WARNING(lcSceneFile, "Failed to PURGE glyph id={} from parent id={}", glyphs.id, parent);
    return false;
}

bool SceneIntegrator::integrateRootText(const std::shared_ptr<SceneTextItem> &item)
{
    if (!textEnabled() || !item)
        return true;
    const std::shared_ptr<SceneTextItem> &current = m_scene->rootText();
    if (!current) {
        m_scene->setRootTextItem(item);
        return true;
    }
    // The cursor stays on the character it stood on, wherever the merge moves it; a cursor
    // at the end stays at the end.
    constexpr crdt::Id endOfText(0, crdt::Id::maxCounter);
    const int before = current->cursorIndex();
    const crdt::Id atCursor = before >= 0 && before < current->length()
        ? current->crdtDocument().idAt(before)
        : endOfText;
    current->updateTextWidthDuringMerge(*item);
    SceneParticipant &participant = *m_scene->participant();
    if (participant.focusedItem() != current->id) {
        LOG_DEBUG(lcSceneFile, "Skip cursor update id: {}", participant.focusedItem());
        return true;
    }
    const int after = atCursor == endOfText ? current->length()
                                            : current->crdtDocument().lookupItem(atCursor).position;
    if (after != before && after >= 0) {
        LOG_DEBUG(lcSceneFile, "updated focus from cursor {} to {}", before, after);
        participant.focus(current->id, after, false, true);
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
    // What a newer version stored here cannot be merged field by field: the first copy that
    // brought any keeps it, so that merging a copy without it loses nothing.
    if (mine.trailingBytes.empty())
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
    m_finished = true;
    SceneTree &tree = m_scene->tree();
    if (treeEnabled()) {
        tree.restoreDeletedNodes();
        for (const crdt::Id &id : std::as_const(m_touchedNodes)) {
            if (const SceneTree::NodePtr node = tree.findNode(id))
                node->deleteEraserLinesAtStart();
        }
    }
    // Ids handed out after the read must not repeat the text's.
    if (const std::shared_ptr<SceneTextItem> &text = m_scene->rootText()) {
        const std::uint64_t clock = text->crdtDocument().sequence().clock();
        if (clock < crdt::Id::maxCounter)
            tree.observeId(clock);
    }
    m_scene->setPristine(false);
    m_scene->ensureLayer();
    tree.clearMoveInfo();
    attachAnchors();
}

void SceneIntegrator::attachAnchors()
{
    SceneAnchorManager *anchors = m_scene->anchorManager();
    if (!anchors)
        return;
    // Anchored groups stand directly in a layer: depth 1 are the layers, 2 their groups.
    m_scene->tree().rootNode()->traverse(
        [anchors](const SceneTree::NodePtr &node, int depth) {
            if (depth == 2 && node->anchorId.value.counter() != 0
                && node->anchorMode.value != SceneAnchorManager::None)
                anchors->attachAnchor(node);
            return SceneTreeNode::TraverseReturn::Continue;
        },
        2);
    anchors->activate();
}
