/*
 * Keeps a mirror of the page's layers for lookups by index and turns requests into scene actions
 * that mostly name a layer by id. An index is resolved against the mirror when the request is
 * made, so a change queued ahead of it can't make the id mean another layer. The setters leave the
 * mirror as it is; new values arrive through the mirror methods, which signal only real
 * differences.
 */
#include "scenelayers.h"

#include "scenecontroller-log.h"
#include "sceneposter.h"

#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/eraser/eraser.h"

#include "shared/log.h"

namespace {

// A counter of 0 marks an id that names no layer. Callers test the answer of idAt with this before
// they post anything.
bool namesLayer(crdt::Id id)
{
    return id.counter() != 0;
}

} // namespace

SceneLayers::SceneLayers(const ScenePoster &poster, const void *logTag)
    : m_poster(poster), m_logTag(logTag)
{ }

crdt::Id SceneLayers::idAt(int index) const
{
    // An index from a stale view may lie outside the mirror; it is logged and answered with a
    // default id.
    if (index < 0 || index >= m_states.size()) {
        LOG_WARNING(lcSceneController, "Lookup of layer idx failed: {} states: {}", index,
                    m_states.size());
        return {};
    }
    return m_states.at(index).id;
}

QString SceneLayers::name(int layer) const
{
    if (layer < 0 || layer >= m_states.size())
        return {};
    return m_states.at(layer).name;
}

bool SceneLayers::isVisible(int layer) const
{
    if (layer < 0 || layer >= m_states.size())
        return true;
    return m_states.at(layer).visible;
}

void SceneLayers::setCurrentLayer(int layer)
{
    m_poster.postAction(std::make_shared<SceneSetCurrentLayerAction>(layer));
}

void SceneLayers::setName(int layer, const QString &name)
{
    const crdt::Id id = idAt(layer);
    if (namesLayer(id))
        m_poster.postAction(std::make_shared<SceneSetLayerNameActionCrdt>(id, name));
}

void SceneLayers::setVisible(int layer, bool visible)
{
    const crdt::Id id = idAt(layer);
    if (namesLayer(id))
        m_poster.postAction(std::make_shared<SceneSetLayerVisibleActionCrdt>(id, visible));
}

void SceneLayers::add()
{
    m_poster.postAction(std::make_shared<SceneAddLayerActionCrdt>());
}

void SceneLayers::remove(int layer)
{
    const crdt::Id id = idAt(layer);
    if (!namesLayer(id))
        return;
    // Everything goes into one macro, so a single undo restores the layer, its anchor and the
    // items erased with it.
    m_poster.postCallback([id](Scene *scene) {
        LOG_DEBUG(lcSceneController, "delete layer: {}", id.toString());
        auto macro = std::make_shared<SceneMacroAction>();
        macro->addAction(std::make_shared<SceneDeleteLayerActionCrdt>(id));
        if (SceneAnchorManager *anchors = scene->anchorManager())
            anchors->createRemoveAnchorAction(id, macro.get());
        // The delete action takes the layer's own items with it and brings them back on
        // undo; erasing them too would bring them back twice.
        scene::eraser::createEraseItemsActions(
            scene, id, macro.get(), [id](const SceneItem &item) { return item.parentId != id; });
        // A page never ends without a layer.
        if (scene->layerCount() == 1)
            macro->addAction(std::make_shared<SceneAddLayerActionCrdt>());
        // The layer count was read before this push, while the layer still existed, so a count of
        // 1 meant that the layer being removed was the last one.
        scene->actionStack()->push(macro);
        return true;
    });
}

void SceneLayers::move(int layer, int newPosition)
{
    m_poster.postAction(std::make_shared<SceneMoveLayerActionCrdt>(idAt(layer), newPosition));
}

void SceneLayers::mergeDown(int layer)
{
    // Layer 0 has nothing below it; layer 2 merges into layer 1.
    if (layer < 1) {
        LOG_WARNING(lcSceneController, "mergeLayerDown: invalid index: {}", layer);
        return;
    }
    m_poster.postAction(
        std::make_shared<SceneMergeLayerDownActionCrdt>(idAt(layer), idAt(layer - 1)));
}

void SceneLayers::clearLinesIn(int layer)
{
    const crdt::Id id = idAt(layer);
    if (!namesLayer(id))
        return;
    m_poster.postCallback([id](Scene *scene) {
        // Strokes and highlights go; images and groups stay.
        scene::eraser::eraseItemsWithLine(scene, id, [](const SceneItem &item) {
            // True marks an item for erasing.
            return item.type() != SceneItem::Image && item.type() != SceneItem::Group;
        });
        return true;
    });
}

void SceneLayers::clearLines()
{
    // Spares the loop its lookups when nothing could be posted.
    if (!m_poster.worker())
        return;
    // Five indexes whatever the page holds: the editor's limit of layers.
    for (int layer = 0; layer < 5; ++layer)
        clearLinesIn(layer);
}

void SceneLayers::setBackgroundVisible(bool visible)
{
    m_poster.postAction(std::make_shared<SceneSetBackgroundVisibleAction>(visible));
}

void SceneLayers::mirrorStates(const QList<Scene::LayerState> &layers)
{
    // Stopping on equal lists keeps a repeated report from waking the receivers.
    if (layers == m_states)
        return;
    LOG_DEBUG(lcSceneController, "{}: layers changed, size: {}", m_logTag, layers.size());
    m_states = layers;
    Q_EMIT layerStatesChanged();
}

void SceneLayers::mirrorCurrentLayer(int layer)
{
    if (layer == m_currentLayer)
        return;
    LOG_DEBUG(lcSceneController, "{}: current layer: {}", m_logTag, layer);
    // Stored before the signal, so a receiver that asks for the current layer gets the new one.
    m_currentLayer = layer;
    Q_EMIT currentLayerChanged();
}

void SceneLayers::mirrorBackgroundVisible(bool visible)
{
    if (visible == m_backgroundVisible)
        return;
    LOG_DEBUG(lcSceneController, "{}: background is: {}", m_logTag, visible);
    m_backgroundVisible = visible;
    Q_EMIT backgroundVisibleChanged();
}
