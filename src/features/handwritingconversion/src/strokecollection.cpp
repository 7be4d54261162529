/*
 * Gathers the strokes to be read as handwriting, as plain copies in one list. getLines walks the
 * whole scene tree and hands each visible node's items, with that node's offset, to
 * recognisableLines, which does the filtering; a caller with items of its own can call the latter
 * directly, with or without a transform.
 */
#include "handwritingconversion/strokecollection.h"

#include "scene/items/linetools.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"

namespace hwc {

std::vector<Line> recognisableLines(const QList<std::shared_ptr<SceneItem>> &items,
                                    const std::optional<QTransform> &transform)
{
    std::vector<Line> lines;
    for (const std::shared_ptr<SceneItem> &item : items) {
        const SceneLineItem *lineItem = item ? asLineItem(item.get()) : nullptr;
        if (!lineItem)
            continue;
        // A copy, so the transform below moves it and leaves the scene's own line where it is.
        Line line = lineItem->line;
        const LineToolRow *tool = lineTool(line.tool());
        // A tool without a row in the table is not dropped for that; the other three tests still
        // decide.
        if (line.pointCount() <= 1 || !line.isDrawingTool() || line.color == Line::White
            || (tool && tool->marksOver))
            continue;
        if (transform)
            line.transform(*transform);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<Line> getLines(Scene *scene)
{
    std::vector<Line> lines;
    // A hidden node gives none of its own items, but its child groups are judged each by
    // its own visibility; each node's items move by that node's offset alone.
    scene->tree().rootNode()->traverse(
        [&lines](const SceneTreeNode::NodePtr &node, int) {
            if (node->visible.value) {
                const QPointF offset = node->origin();
                std::vector<Line> kept = recognisableLines(
                    node->items(), QTransform::fromTranslate(offset.x(), offset.y()));
                std::move(kept.begin(), kept.end(), std::back_inserter(lines));
            }
            return SceneTreeNode::TraverseReturn::Continue;
        },
        std::numeric_limits<std::uint32_t>::max());
    return lines;
}

} // namespace hwc
