/*
 * Sends line strokes and text highlights straight to the path and highlight calls, without
 * tracing. A line becomes one stroked path shifted by its offset, and its times and counts go into
 * the statistics. Highlight ranges are first gathered into one disjoint set, then sorted and
 * joined, then sent in runs of equal colour.
 */
#include "scene/vectorizer/scenevectorizer.h"

#include "vectorizer/colors.h"
#include "vectorizer/highlightrects.h"

#include "scene/render/scenerendercontext.h"
#include "scene/render/strokecolor.h"
#include "scene/text/sceneglyphrange.h"

#include <vector>

// Fineliner and highlighter strokes that no later eraser touches go to the sink as stroked
// polylines; text highlights as disjoint rectangles in groups of one colour.

namespace scene::vectorizer {

std::uint32_t SceneVectorizer::penColor(std::uint32_t argb) const
{
    // In greyscale opaque red 0xFFFF0000 becomes 0xFF575757: 11 * 255 >> 5 is 87, or 0x57.
    return grayscale ? toGrey(argb) : argb;
}

void SceneVectorizer::emitDirectLine(const Line &line, float x, float y)
{
    // The width below is read from the first point, so a line without points has to leave here.
    if (line.pointCount() == 0)
        return;
    const std::uint64_t start = clockNow();
    const Line::Tool tool = line.tool();
    PathStyle style;
    style.stroke = true;
    style.darken = line.isHighlighter();
    style.evenOdd = false;
    style.capStyle = tool == Line::Highlighter ? 16 : tool == Line::Highlighterv2 ? 0 : 32;
    style.joinStyle = line.isHighlighter() ? 64 : 128;
    style.color
        = QColor::fromRgba(penColor(lineColorArgb(SceneRenderContext::defaultPalette, line)));
    // The first point's width serves the whole line, at a quarter of its stored value: 8 gives 2.
    style.width = static_cast<float>(line.points.front().width) * 0.25f;

    beginPath(style);
    bool first = true;
    for (const LinePoint &point : line.points) {
        const float px = point.x + x;
        const float py = point.y + y;
        if (first)
            moveTo(px, py);
        else
            lineTo(px, py);
        first = false;
    }
    const std::uint64_t endPathStart = clockNow();
    endPath();
    const std::uint64_t end = clockNow();
    m_statistics.endPathTime += end - endPathStart;
    // This span includes the endPath time added above, so the two totals overlap.
    m_statistics.directLineTime += end - start;
    ++m_statistics.pathCount;
    ++m_statistics.directLineCount;
    m_statistics.directPointCount += line.pointCount();
}

void SceneVectorizer::emitHighlights(const QList<ItemOffset> &ranges)
{
    if (ranges.isEmpty())
        return;
    std::vector<HighlightRect> set;
    for (const ItemOffset &entry : ranges) {
        // The cast is unchecked: entries must hold glyph range items only.
        const auto *range = static_cast<const SceneGlyphRangeItem *>(entry.item);
        // A text highlight takes the colours of the highlighter tools.
        const std::uint32_t color = premultiplyArgb(
            penColor(strokeColor(SceneRenderContext::defaultPalette, Line::Highlighter,
                                 range->color, range->colorCode)));
        for (const QRectF &rect : range->rects) {
            insertHighlightRect(set,
                                {rect.left() + entry.x, rect.top() + entry.y,
                                 rect.right() + entry.x, rect.bottom() + entry.y, color});
        }
    }
    sortAndJoinHighlightRects(set);

    std::size_t i = 0;
    while (i < set.size()) {
        const std::uint32_t color = set[i].color;
        PathStyle style;
        style.stroke = false;
        style.darken = true;
        style.evenOdd = false;
        style.capStyle = 32;
        style.joinStyle = 128;
        style.width = 0;
        // Darkening against opaque white gives an opaque colour, each channel becoming c + 255 -
        // alpha. Premultiplied 0x80800000 becomes 0xFFFF7F7F.
        style.color = QColor::fromRgba(darken(color, 0xFFFFFFFFu));
        beginHighlight(style);
        // The set is ordered by position, not colour, so a colour that comes back after another
        // one starts a new group.
        for (; i < set.size() && set[i].color == color; ++i) {
            const HighlightRect &r = set[i];
            addHighlightRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
        }
        endHighlight();
    }
}

} // namespace scene::vectorizer
