#include "render/itemculling.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetreenode.h"
#include "scene/render/scenerendercontext.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The target's pixels in the node's coordinates, a few pixels larger than the painter's own
// test needs, for a transform that only scales and moves; null for any other.
std::optional<QRectF> targetInNode(const SceneRenderContext &context)
{
    const QTransform &t = context.transform;
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || !(t.m22() > 0))
        return std::nullopt;
    // The test rounds the item's mapped bounds outwards to whole pixels: two pixels to spare
    // on each side cover that and the rounding of this mapping.
    const QRectF pixels = QRectF(context.targetRect).adjusted(-2, -2, 2, 2);
    return QRectF(
        QPointF((pixels.left() - t.dx()) / t.m11(), (pixels.top() - t.dy()) / t.m22()),
        QPointF((pixels.right() - t.dx()) / t.m11(), (pixels.bottom() - t.dy()) / t.m22()));
}

} // namespace

void SceneTreeNode::paint(SceneRenderContext &context)
{
    if (sequence.empty() || !visible.value || context.isInterrupted())
        return;

    const QTransform saved = context.transform;
    // An anchored node's items are stored relative to its origin.
    const bool shifted = !anchorId.value.isNull();
    if (shifted)
        context.setTransform(QTransform::fromTranslate(m_origin.x(), m_origin.y()) * saved);

    // The tiles of one update share the node's items sorted by place, and each looks only at
    // those near it; other passes look at every item.
    const std::optional<QRectF> area
        = context.itemCulling ? targetInNode(context) : std::optional<QRectF>();
    const scene::renderer::ItemCulling::Node *culled
        = area ? &context.itemCulling->node(*this) : nullptr;

    StrokeRenderer &renderer = context.strokeRenderer();
    const bool erases = culled
        ? culled->erases
        : std::any_of(sequence.begin(), sequence.end(), [](const ItemRun &run) {
              return !run.isDeleted() && run.value && run.value->isEraserStroke();
          });
    if (erases)
        renderer.captureBackground();

    const QSet<crdt::Id> selected = selectedIds();
    // The group of the last line that set up a pipeline; the lines after it in that group
    // draw with the same pipeline.
    crdt::Id pipelineGroup;
    auto paintItem = [&](SceneItem &item) {
        if (context.itemFilter && !context.itemFilter(item))
            return;
        if (item.type() != SceneItem::Group) {
            const bool isSelected = selected.contains(item.id);
            if (isSelected ? !context.drawSelectedItems : !context.drawUnselectedItems)
                return;
        }
        if (!context.transform.mapRect(item.boundingRect())
                 .toAlignedRect()
                 .intersects(context.targetRect))
            return;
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
    };
    if (culled) {
        std::vector<std::uint32_t> near;
        culled->candidates(*area, near);
        for (const std::uint32_t i : near) {
            if (context.isInterrupted())
                break;
            paintItem(*culled->items[i]);
        }
    } else {
        for (const ItemRun &run : sequence) {
            if (context.isInterrupted())
                break;
            if (run.isDeleted() || !run.value)
                continue;
            paintItem(*run.value);
        }
    }
    renderer.flushPipeline();
    if (shifted)
        context.setTransform(saved);
}
