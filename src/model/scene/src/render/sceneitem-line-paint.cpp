/*
 * Draws one line item; needs a pass opened by begin().
 */
#include "scene/model/sceneitem-line.h"
#include "scene/render/scenerendercontext.h"

void SceneLineItem::paint(SceneRenderContext &context)
{
    context.strokeRenderer().drawLine(line);
}
