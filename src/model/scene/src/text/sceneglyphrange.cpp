/*
 * Holds a highlighted stretch of text as a start, a length, the covered characters and one
 * rectangle a visual line. Geometry calls work on the rectangles only.
 */
#include "scene/text/sceneglyphrange.h"

#include <utility>

SceneGlyphRangeItem::SceneGlyphRangeItem() : SceneItem(SceneItem::GlyphRange) { }

SceneGlyphRangeItem::SceneGlyphRangeItem(int start, int length, QString text, QList<QRectF> rects,
                                         ::Line::Color color, std::uint32_t colorCode)
    : SceneItem(SceneItem::GlyphRange),
      start(start),
      length(length),
      color(color),
      colorCode(colorCode),
      text(std::move(text)),
      rects(std::move(rects))
{ }

SceneGlyphRangeItem::~SceneGlyphRangeItem() = default;

// Copies just what the constructor takes. The character ids and text connections set by bindToText
// do not come along.
std::shared_ptr<SceneItem> SceneGlyphRangeItem::clone() const
{
    return std::make_shared<SceneGlyphRangeItem>(start, length, text, rects, color, colorCode);
}

QRectF SceneGlyphRangeItem::boundingRect() const
{
    // Stays a null rectangle when there are no rects.
    QRectF bounds;
    for (const QRectF &rect : rects)
        bounds = bounds.united(rect);
    return bounds;
}

void SceneGlyphRangeItem::translate(const QPointF &offset)
{
    for (QRectF &rect : rects)
        rect.translate(offset);
}

void SceneGlyphRangeItem::transform(const QTransform &transform, crdt::Id)
{
    // mapRect gives the upright bounding rectangle, so a rotation enlarges it.
    for (QRectF &rect : rects)
        rect = transform.mapRect(rect);
}

bool SceneGlyphRangeItem::isEqual(const SceneItem &other) const
{
    // Null for an item of another type, which then compares unequal.
    const SceneGlyphRangeItem *range = asGlyphRangeItem(&other);
    return range && start == range->start && length == range->length && text == range->text
        && rects == range->rects && color == range->color && colorCode == range->colorCode;
}
