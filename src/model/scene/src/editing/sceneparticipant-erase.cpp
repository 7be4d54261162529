/*
 * Turns a layer index into an id and hands the line to the eraser, whose result it returns.
 */
#include "scene/editing/sceneparticipant.h"

#include "editing/sceneparticipant-log.h"
#include "items/scene-debugtext.h"

#include "scene/eraser/eraser.h"
#include "scene/items/line.h"
#include "scene/model/scene.h"

#include "shared/log.h"

bool SceneParticipant::eraseWithLine(int layerIndex, const Line &line)
{
    const crdt::Id layer = m_scene->layerIdAt(layerIndex);
    // A counter of 0 marks an id without a layer, so nothing is erased.
    if (layer.counter() != 0)
        return scene::eraser::eraseLine(m_scene, layer, line);
    LOG_WARNING(lcSceneParticipant,
                "invalid layer {} when erasing with line bounds={}, pointCount={}", layerIndex,
                sceneDebugText(line.boundingRect()), line.points.size());
    return false;
}
