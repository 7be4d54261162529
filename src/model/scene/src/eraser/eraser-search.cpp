/*
 * Finds what an eraser stroke hits in a layer without changing the scene. The stroke becomes one
 * area that is tested against the items of the layer node and then of the nodes below it. Lines
 * come back with the sections to keep, glyph ranges with none, and neighbouring hits are marked as
 * batched so that their replacements can be inserted together. Nodes without hits give no group.
 */
#include "eraser/eraser-log.h"
#include "eraser/eraserarea.h"

#include "scene/eraser/eraser.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/sceneglyphrange.h"

#include "shared/log.h"

#include <limits>

Q_LOGGING_CATEGORY(lcSceneEraser, "qz.scene.eraser", QtWarningMsg)

namespace scene::eraser {

namespace {

std::string rectText(const QRectF &rect)
{
    return fmt::format("({}, {} {}x{})", rect.x(), rect.y(), rect.width(), rect.height());
}

// More than half of the glyph range's rectangles have their centre under the eraser.
bool glyphRangeHit(const SceneGlyphRangeItem &glyphs, const EraserArea &area, float dx, float dy)
{
    QRectF united;
    for (const QRectF &rect : glyphs.rects)
        united = united.united(rect);
    if (!united.translated(dx, dy).intersects(area.bounds()))
        return false;
    // Integer halving with a strict comparison: 4 rectangles need 3 centres inside, 5 also need 3,
    // and a single one needs 1.
    const auto half = glyphs.rects.size() / 2;
    qsizetype inside = 0;
    for (const QRectF &rect : glyphs.rects) {
        const QPointF centre = rect.center();
        if (area.contains(static_cast<float>(centre.x()) + dx, static_cast<float>(centre.y()) + dy)
            && ++inside > half)
            return true;
    }
    return false;
}

void searchNode(SceneTreeNode &node, const EraserArea &area, std::vector<Group> &groups)
{
    LOG_DEBUG(lcSceneEraser, " - looking for items to erase in node {} {}", node.id,
              node.name.value);
    float dx = 0;
    float dy = 0;
    // Items of an anchored node are stored relative to its origin, so they are shifted before they
    // are compared with the eraser. Without an anchor the offset stays zero.
    if (node.anchorId.value.counter() != 0) {
        dx = static_cast<float>(node.origin().x());
        dy = static_cast<float>(node.origin().y());
    }
    std::vector<Hit> hits;
    bool previousHit = false;
    for (const SceneTreeNode::ItemRun &run : node.sequence) {
        const bool afterHit = previousHit;
        // Cleared up front, so that every early continue, whether for a deleted entry, a miss or
        // another kind of item, ends the current run. Only a hit sets it again.
        previousHit = false;
        if (run.isDeleted() || !run.value)
            continue;
        const SceneItemPtr &item = run.value;
        Hit hit {item, {}, false};
        if (const SceneGlyphRangeItem *glyphs = asGlyphRangeItem(item.get())) {
            if (!glyphRangeHit(*glyphs, area, dx, dy))
                continue;
            LOG_DEBUG(lcSceneEraser, " --> glyphrange {} will be removed {}", item->id,
                      afterHit ? "(batch with previous)" : "");
        } else if (const SceneLineItem *line = asLineItem(item.get())) {
            // No value means that the line is untouched and is no hit. An empty list means the
            // opposite: the line is hit and nothing of it remains.
            std::optional<std::vector<Line>> sections = area.splitLine(line->line, dx, dy);
            if (!sections)
                continue;
            LOG_DEBUG(lcSceneEraser, " --> line {} will split into {} segments bounds={} {}",
                      item->id, sections->size(), rectText(line->line.boundingRect()),
                      afterHit ? "(batch with previous)" : "");
            hit.sections = std::move(*sections);
        } else {
            continue;
        }
        // The mark goes on the earlier hit and says that the next one follows it directly. For
        // three hits in a row the flags are true, true, false.
        if (afterHit && !hits.empty())
            hits.back().batched = true;
        hits.push_back(std::move(hit));
        previousHit = true;
    }
    // Stores the node's address without sharing ownership, so a group may be used only while the
    // tree keeps that node.
    if (!hits.empty())
        groups.push_back({&node, std::move(hits)});
}

} // namespace

// Gives no line above 30000 points, while exactly 30000 still pass. Callers must handle the
// missing value.
std::optional<Line> prepareEraserLine(const Line &line)
{
    if (line.pointCount() > 30000) {
        LOG_DEBUG(lcSceneEraser, "eraser line is too large, not applying, pointCount={}",
                  line.pointCount());
        return std::nullopt;
    }
    return line.simplify(0.5, 1.0, 1.0, 1.0);
}

// An unknown layer gives an empty result, just as a stroke that hits nothing does. The area is
// built once and reused for all nodes.
std::vector<Group> search(Scene *scene, crdt::Id layerId, const Line &line)
{
    LOG_DEBUG(lcSceneEraser, " - finding items to erase in layer {}", layerId);
    std::vector<Group> groups;
    const EraserArea area(line);
    SceneTree &tree = scene->tree();
    const SceneTree::NodePtr layer = tree.findNode(layerId);
    if (!layer)
        return groups;
    searchNode(*layer, area, groups);
    layer->traverse(
        [&](const SceneTreeNode::NodePtr &node, int) {
            if (const SceneTree::NodePtr found = node ? tree.findNode(node->id) : nullptr)
                searchNode(*found, area, groups);
            return SceneTreeNode::TraverseReturn::Continue;
        },
        std::numeric_limits<std::uint32_t>::max());
    return groups;
}

} // namespace scene::eraser
