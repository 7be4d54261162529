/*
 * Takes a stroke into a layer by one of three ways, tried in order: it ticks a checkbox, it is
 * anchored to the text, or it is pushed as a plain add action. Strokes without points, without a
 * layer or of a refused tool are turned away before anything changes.
 */
#include "anchors/scene-addline.h"

#include "scene/model/scene.h"

#include "actions/scenetextaction-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/anchors/scenecheckboxmanager.h"
#include "scene/model/sceneitem-line.h"

#include "shared/log.h"

#include <QMetaEnum>

namespace {

bool refusedStrokeTool(Line::Tool tool)
{
    return tool == Line::Eraser || tool == Line::EraseSection || tool == Line::ClearPage
        || tool == Line::SelectionTool;
}

} // namespace

int scene::addLine(Scene &scene, crdt::Id layerId, const ::Line &line)
{
    if (line.pointCount() == 0) {
        LOG_WARNING(lcSceneAction, "addLine: empty line");
        return 3;
    }
    if (layerId.counter() == 0) {
        LOG_WARNING(lcSceneAction, "addLine: invalid layer");
        return 3;
    }
    if (refusedStrokeTool(line.tool())) {
        LOG_WARNING(lcSceneAction, "addLine: invalid tool {}",
                    QMetaEnum::fromType<Line::Tool>().valueToKey(line.tool()));
        return 3;
    }
    // Tested before the item is made, so a stroke that ticks a box leaves no handwriting behind.
    if (scene.checkboxManager() && scene.checkboxManager()->checkboxHitByLine(line))
        return 2;
    auto item = std::make_shared<SceneLineItem>(line);
    // Strokes of the tools that never stay in a layer are not anchored: the group made for
    // them would stay empty.
    if (scene.anchorManager() && !item->isTransient()) {
        // anchorItem returns nothing, so a grown undo count is the sign that it worked. For a
        // layer the tree does not know it pushes nothing, and the answer is 3.
        const int before = scene.actionStack()->undoCount();
        scene.anchorManager()->anchorItem(item, layerId, SceneAnchorManager::None);
        return scene.actionStack()->undoCount() > before ? 1 : 3;
    }
    return scene.actionStack()->push(std::make_shared<SceneAddItemActionCrdt>(layerId, item)) ? 0
                                                                                              : 3;
}
