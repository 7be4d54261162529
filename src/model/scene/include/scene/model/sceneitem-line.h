#pragma once

// The scene item of one stroke. It holds the stroke as a Line value with the timestamp of
// its last geometric change, and the id of the line group it was drawn in: lines sharing a
// non-null group id belong together, and a node draws consecutive lines of one group with
// one stroke pipeline.

#include "scene/items/line.h"
#include "scene/items/sceneitem.h"

#include <memory>

class SceneLineItem : public SceneItem
{
public:
    SceneLineItem() : SceneItem(SceneItem::Line) { }
    explicit SceneLineItem(::Line stroke) : SceneItem(SceneItem::Line), line(std::move(stroke)) { }

    ::Line line;
    // The id of the line's last transform; null when it was never transformed.
    crdt::Id timestamp;
    // Null: the line belongs to no group.
    crdt::Id lineGroupId;

    // Strokes of the tools that only act while drawn (erasing a section, clearing the page,
    // zooming, selecting, masking) never stay in a node.
    static bool isTransientTool(::Line::Tool tool);
    bool isTransient() const { return isTransientTool(line.tool()); }

    std::shared_ptr<SceneItem> clone() const override;
    void paint(SceneRenderContext &context) override;
    QRectF boundingRect() const override { return line.boundingRect(); }
    bool isEraserStroke() const override { return line.tool() == ::Line::Eraser; }
    bool isSelectable() const override;
    bool isInRegion(const QRegion &region) const override { return line.isInRegion(region); }
    bool intersectsRegion(const QRegion &region) const override
    {
        return line.intersectsRegion(region);
    }
    void translate(const QPointF &offset) override;
    void transform(const QTransform &transform, crdt::Id stamp) override;
    std::uint8_t version() const override { return versionOr(2); }
    std::uint8_t minVersion() const override { return minVersionOr(2); }
    bool isEqual(const SceneItem &other) const override;

protected:
    SceneLineItem(const SceneLineItem &) = default;
};

// The line item behind item, or null for any other kind.
inline const SceneLineItem *asLineItem(const SceneItem *item)
{
    return item && item->type() == SceneItem::Line ? static_cast<const SceneLineItem *>(item)
                                                   : nullptr;
}
