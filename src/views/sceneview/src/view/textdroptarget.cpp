/*
 * Works out where dragged text would land for a point in the scene: at a position within a
 * paragraph, or as a new paragraph in a gap. It takes the text position for the point and compares
 * the point's height with that position's rectangle to tell the two cases apart. The result
 * carries the text position and the two ends of the caret line, in scene units. No value is
 * returned if there is no text or the target equals the previous one.
 */
#include "textdroptarget.h"

#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include <algorithm>
#include <cmath>

namespace textdrag {

std::optional<TextDragHandler::DropTarget> dropTargetAt(Scene *scene, QPointF point,
                                                        const TextDragHandler::DropTarget &previous)
{
    using Target = TextDragHandler::DropTarget;
    SceneTextItem *text = scene->rootText().get();
    if (!text)
        return std::nullopt;
    const double y = point.y();
    const int length = text->length();
    int position = std::clamp(text->positionAt(point.x(), y, SceneTextItem::OverscrollNotAllowed),
                              0, length);
    const QRectF rect = text->positionRect(position, 0);

    // Between paragraphs the text goes into a paragraph of its own; the caret is drawn in
    // the middle of the gap, between the paragraph above and the one below.
    bool between = false;
    std::optional<double> upperEdge;
    std::optional<double> lowerEdge;
    // Above the rectangle, the new paragraph goes before this one: the position moves to the
    // paragraph's start, and the rectangle's top is the lower edge of the gap.
    if (rect.isValid() && y < rect.top()) {
        if (const std::optional<int> start = text->blockPosition(position)) {
            position = *start;
            between = true;
            lowerEdge = rect.top();
        }
    } else if (rect.isValid() && y > rect.bottom()) {
        // Below it, the rectangle's bottom is the upper edge, and the position moves on to the
        // start of the next paragraph if there is one.
        upperEdge = rect.bottom();
        between = true;
        if (const std::optional<int> next = text->nextBlockPosition(position)) {
            position = *next;
        } else {
            // Below the last paragraph: one position past the end per empty line the pen
            // lies below the text, each line as high as the paragraph's font and spacing.
            const int spacing = static_cast<int>(text->blockMargins(position));
            const int fontSize = text->fontPixelSize(text->paragraphStyleAt(position));
            // Keeps step at 1 or more, so the division below is valid.
            if (fontSize < 1 || spacing < 0) {
                position = length;
            } else {
                const std::optional<int> before = text->previousBlockPosition(position);
                const double referenceTop = before
                    ? text->positionRect(*before, 0).bottom() + spacing
                    : text->boundingRect().top();
                const int step = spacing + fontSize;
                // With referenceTop 500, spacing 10 and font size 30, step is 40. A pen at y 590
                // gives floor(90 / 40) = 2, so the position is length + 2 and the upper edge 580.
                const int lines
                    = std::max(0, static_cast<int>(std::floor((y - referenceTop) / step)));
                position = length + lines;
                upperEdge = referenceTop + lines * step;
            }
        }
    }

    // Both position and kind must match, since the same position can stand for an insertion or for
    // a new paragraph before it.
    if (position == previous.position
        && previous.kind == (between ? Target::NewParagraph : Target::Insertion))
        return std::nullopt;

    Target target;
    target.position = position;
    if (between) {
        // Looks up the edge that is still unknown, from the paragraph before or the one at the
        // position. Positions at or past the end have no paragraph below.
        if (!upperEdge) {
            if (const std::optional<int> before = text->previousBlockPosition(position)) {
                const QRectF above = text->positionRect(*before, 0);
                if (above.isValid())
                    upperEdge = above.bottom();
            }
        }
        if (!lowerEdge && position < length) {
            const QRectF below
                = text->positionRect(text->blockPosition(position).value_or(position), 0);
            if (below.isValid())
                lowerEdge = below.top();
        }
        if (upperEdge || lowerEdge) {
            // One known edge serves as both.
            const double upper = upperEdge ? *upperEdge : *lowerEdge;
            const double lower = lowerEdge ? *lowerEdge : *upperEdge;
            // Edges at 200 and 220 put the caret at 210; with a single edge it lies on that edge.
            // With neither, the code falls through to an insertion caret.
            const double middle = (upper + lower) / 2;
            target.kind = Target::NewParagraph;
            target.from = QPointF(rect.left(), middle);
            target.to = QPointF(rect.right(), middle);
            return target;
        }
    }
    const QPointF cursor = text->cursorPoint(position, 0);
    const int fontSize = text->fontPixelSize(text->paragraphStyleAt(position));
    target.kind = Target::Insertion;
    // The caret spans one font size upwards from the cursor point: for (120, 300) and size 32 it
    // runs from (120, 268) to (120, 300).
    target.from = QPointF(cursor.x(), cursor.y() - fontSize);
    target.to = cursor;
    return target;
}

} // namespace textdrag
