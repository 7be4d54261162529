#include "scene/sceneitem-line.h"
#include "scene/scenerendercontext.h"
#include "scene/scenetreenode.h"

#include <algorithm>

void SceneTreeNode::paint(SceneRenderContext &context)
{
    if (sequence.empty() || !visible.value || context.isInterrupted())
        return;

    const QTransform saved = context.transform;
    // An anchored node's items are stored relative to its origin.
    const bool shifted = !anchorId.value.isNull();
    if (shifted)
        context.setTransform(QTransform::fromTranslate(m_origin.x(), m_origin.y()) * saved);

    StrokeRenderer &renderer = context.strokeRenderer();
    const bool erases = std::any_of(sequence.begin(), sequence.end(), [](const ItemRun &run) {
        return !run.isDeleted() && run.value && run.value->isEraserStroke();
    });
    if (erases)
        renderer.captureBackground();

    const QSet<crdt::Id> selected = selectedIds();
    // The group of the last line that set up a pipeline; the lines after it in that group
    // draw with the same pipeline.
    crdt::Id pipelineGroup;
    for (const ItemRun &run : sequence) {
        if (context.isInterrupted())
            break;
        if (run.isDeleted() || !run.value)
            continue;
        SceneItem &item = *run.value;
        if (context.itemFilter && !context.itemFilter(item))
            continue;
        if (item.type() != SceneItem::Group) {
            const bool isSelected = selected.contains(item.id);
            if (isSelected ? !context.drawSelectedItems : !context.drawUnselectedItems)
                continue;
        }
        if (!context.transform.mapRect(item.boundingRect())
                 .toAlignedRect()
                 .intersects(context.targetRect))
            continue;
        if (const SceneLineItem *line = asLineItem(&item)) {
            if (!line->lineGroupId.isNull() && line->lineGroupId == pipelineGroup) {
                renderer.drawRunLine(line->line);
            } else {
                renderer.beginRun(line->line);
                pipelineGroup = line->lineGroupId;
            }
        } else {
            renderer.flushPipeline();
            item.paint(context);
            // A child node sets up pipelines of its own: the next line sets up its own too.
            pipelineGroup = crdt::Id();
        }
    }
    renderer.flushPipeline();
    if (shifted)
        context.setTransform(saved);
}
