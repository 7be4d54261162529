// Layers and page-wide settings. QML names a layer by its index in the mirrored list; the
// index becomes the layer's id here, at posting time, so that an action still names the
// same layer when indices shift before it runs. Only the current-layer action carries the
// index itself.

#include "sceneview/scenecontroller.h"

#include "scenecontroller-log.h"
#include "textlayoutactions.h"

#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/eraser/eraser.h"

#include "shared/log.h"

namespace {

bool namesLayer(crdt::Id id)
{
    return id.counter() != 0;
}

} // namespace

crdt::Id SceneController::layerIdAt(int index) const
{
    if (index < 0 || index >= m_layerStates.size()) {
        LOG_WARNING(lcSceneController, "Lookup of layer idx failed: {} states: {}", index,
                    m_layerStates.size());
        return {};
    }
    return m_layerStates.at(index).id;
}

QString SceneController::layerName(int layer) const
{
    if (layer < 0 || layer >= m_layerStates.size())
        return {};
    return m_layerStates.at(layer).name;
}

bool SceneController::isLayerVisible(int layer) const
{
    if (layer < 0 || layer >= m_layerStates.size())
        return true;
    return m_layerStates.at(layer).visible;
}

void SceneController::setCurrentLayer(int layer)
{
    postAction(std::make_shared<SceneSetCurrentLayerAction>(layer));
}

void SceneController::setLayerName(int layer, const QString &name)
{
    const crdt::Id id = layerIdAt(layer);
    if (namesLayer(id))
        postAction(std::make_shared<SceneSetLayerNameActionCrdt>(id, name));
}

void SceneController::setLayerVisible(int layer, bool visible)
{
    const crdt::Id id = layerIdAt(layer);
    if (namesLayer(id))
        postAction(std::make_shared<SceneSetLayerVisibleActionCrdt>(id, visible));
}

void SceneController::addLayer()
{
    postAction(std::make_shared<SceneAddLayerActionCrdt>());
}

void SceneController::deleteLayer(int layer)
{
    const crdt::Id id = layerIdAt(layer);
    if (!namesLayer(id))
        return;
    postCallback([id](Scene *scene) {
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
        scene->actionStack()->push(macro);
        return true;
    });
}

void SceneController::moveLayer(int layer, int newPosition)
{
    postAction(std::make_shared<SceneMoveLayerActionCrdt>(layerIdAt(layer), newPosition));
}

void SceneController::mergeLayerDown(int layer)
{
    if (layer < 1) {
        LOG_WARNING(lcSceneController, "mergeLayerDown: invalid index: {}", layer);
        return;
    }
    postAction(
        std::make_shared<SceneMergeLayerDownActionCrdt>(layerIdAt(layer), layerIdAt(layer - 1)));
}

void SceneController::clearLinesInLayer(int layer)
{
    const crdt::Id id = layerIdAt(layer);
    if (!namesLayer(id))
        return;
    postCallback([id](Scene *scene) {
        // Strokes and highlights go; images and groups stay.
        scene::eraser::eraseItemsWithLine(scene, id, [](const SceneItem &item) {
            return item.type() != SceneItem::Image && item.type() != SceneItem::Group;
        });
        return true;
    });
}

void SceneController::clearLines()
{
    if (!m_worker)
        return;
    // Five indexes whatever the page holds: the editor's limit of layers.
    for (int layer = 0; layer < 5; ++layer)
        clearLinesInLayer(layer);
}

void SceneController::setBackgroundVisible(bool visible)
{
    postAction(std::make_shared<SceneSetBackgroundVisibleAction>(visible));
}

void SceneController::setRootDocumentVisible(bool visible)
{
    postAction(std::make_shared<SceneSetRootDocumentVisibleAction>(visible));
}

void SceneController::setRootDocumentTextWidth(double width)
{
    const bool wasRunning = textWidthChangeRunning();
    const quint64 job = postAction(std::make_shared<SceneSetRootDocumentTextWidthAction>(width));
    if (job != 0)
        m_pendingTextWidthJob = job;
    // Shown at once, before the scene confirms it.
    if (width != m_rootDocumentTextWidth) {
        m_rootDocumentTextWidth = width;
        Q_EMIT rootDocumentTextWidthChanged();
    }
    if (!wasRunning && textWidthChangeRunning())
        Q_EMIT textWidthChangeRunningChanged();
}

void SceneController::setRootDocumentPreferredTextLayout(SceneTextItem::PreferredLayout layout)
{
    using Layout = SceneTextItem::PreferredLayout;
    if (layout == m_rootDocumentPreferredTextLayout)
        return;
    Layout resolved = Layout::Medium;
    double width = 936;
    if (layout == Layout::Narrow) {
        resolved = Layout::Narrow;
        width = 740;
    } else if (layout == Layout::Wide) {
        resolved = Layout::Wide;
        width = 1152;
    } else if (layout == Layout::Auto) {
        resolved = Layout::Auto;
        width = defaultTextWidthForLayout(m_viewPreferredTextLayout);
    }
    const bool wasRunning = textWidthChangeRunning();
    quint64 job = postAction(
        std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(resolved, width));
    if (resolved != Layout::Auto && job != 0)
        job = postAction(std::make_shared<SceneSetRootDocumentTextWidthAction>(width));
    if (job != 0)
        m_pendingTextWidthJob = job;
    if (!wasRunning && textWidthChangeRunning())
        Q_EMIT textWidthChangeRunningChanged();
}

void SceneController::enableAutoReflow()
{
    using Layout = SceneTextItem::PreferredLayout;
    const double width = m_viewPreferredTextLayout == Layout::Narrow ? 740
        : m_viewPreferredTextLayout == Layout::Wide                  ? 1152
                                                                     : 936;
    m_savedTextWidth = m_rootDocumentTextWidth;
    const bool wasRunning = textWidthChangeRunning();
    const quint64 job = postAction(
        std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(Layout::Auto, width));
    if (job != 0)
        m_pendingTextWidthJob = job;
    if (!wasRunning && textWidthChangeRunning())
        Q_EMIT textWidthChangeRunningChanged();
}

void SceneController::disableAutoReflow()
{
    const bool wasRunning = textWidthChangeRunning();
    const quint64 job = postAction(
        std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(m_savedTextWidth));
    m_savedTextWidth.reset();
    if (job != 0)
        m_pendingTextWidthJob = job;
    if (!wasRunning && textWidthChangeRunning())
        Q_EMIT textWidthChangeRunningChanged();
}
