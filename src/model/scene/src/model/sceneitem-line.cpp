/*
 * Copies, moves and compares an item that holds one line, and sorts lines by their tool. Geometry
 * is left to the line itself.
 */
#include "scene/model/sceneitem-line.h"

std::shared_ptr<SceneItem> SceneLineItem::clone() const
{
    return std::shared_ptr<SceneLineItem>(new SceneLineItem(*this));
}

bool SceneLineItem::isTransientTool(::Line::Tool tool)
{
    switch (tool) {
    case ::Line::EraseSection:
    case ::Line::ClearPage:
    case ::Line::ZoomTool:
    case ::Line::SelectionTool:
    case ::Line::MaskedEraser:
        return true;
    default:
        return false;
    }
}

// The eraser is named on its own, so its lines are selectable whatever isDrawingTool() says of it.
bool SceneLineItem::isSelectable() const
{
    return line.tool() == ::Line::Eraser || ::Line::isDrawingTool(line.tool());
}

void SceneLineItem::translate(const QPointF &offset)
{
    line.translate(static_cast<float>(offset.x()), static_cast<float>(offset.y()));
}

void SceneLineItem::transform(const QTransform &transform, crdt::Id stamp)
{
    line.transform(transform);
    // A stamp with counter 0 leaves the timestamp alone.
    if (stamp.counter() != 0)
        timestamp = stamp;
}

// Compares the lines only: items that differ just in their timestamp are equal.
bool SceneLineItem::isEqual(const SceneItem &other) const
{
    const SceneLineItem *otherLine = asLineItem(&other);
    return otherLine && line == otherLine->line;
}
