/*
 * Decides whether a stroke ticks, crosses or erases checkboxes and pushes the resulting style
 * changes. Cheap tests on the stroke's bounds come first: it must meet the column of boxes and be
 * either a small mark or taller than a box. A stroke no taller than a box can toggle one row,
 * while a taller one toggles each box it crosses. The toggles are then passed through the
 * hierarchy before being pushed together. The rows must be sorted from top to bottom.
 */
#include "scene/anchors/scenecheckboxmanager.h"

#include "anchors/scenecheckboxmanager-log.h"

#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QLineF>
#include <QRegion>

#include <algorithm>

namespace {

// A tick or a cross fits in three boxes both ways.
constexpr double markLimit = 3 * SceneCheckboxManager::boxSize;
// Gives a perfectly straight or single-point eraser stroke some area, since a rectangle without
// width or height intersects nothing.
constexpr double eraserMargin = 0.5;

} // namespace

bool SceneCheckboxManager::checkboxHitByLine(const Line &line)
{
    if (m_checkboxes.empty())
        return false;
    if (line.pointCount() == 0) {
        LOG_WARNING(lcSceneCheckboxes, "checkboxHitByLine: stroke without points, ignored");
        return false;
    }
    QRectF bounds = line.boundingRect();
    // From one unit left of a box at indent 0 to the right edge of one at indent 2, over the
    // height of all boxes.
    const QRectF paragraph = m_text->positionRect(m_checkboxes.front().position, 0);
    const double indent = m_text->layoutDocument()->indentWidth();
    // Joining the first and last box covers the full height only because the rows are sorted. For
    // a paragraph at x=100 and an indent of 30, the column runs from 94 to 155 plus the box size.
    QRectF column = m_checkboxes.front().box.united(m_checkboxes.back().box);
    column.setLeft(paragraph.x() - 5 - 1);
    column.setRight(paragraph.x() - 5 + 2 * indent + boxSize);
    if (!column.intersects(bounds))
        return false;
    const bool eraser = Line::isEraser(line.tool());
    if (eraser)
        bounds = line.pointsBoundingRect().adjusted(-eraserMargin, -eraserMargin, eraserMargin,
                                                    eraserMargin);
    const QPointF first(line.points.front().x, line.points.front().y);
    const bool mark = (column.contains(first) && bounds.height() <= boxSize)
        || (column.intersects(bounds) && bounds.width() <= markLimit
            && bounds.height() <= markLimit);
    const bool tall = bounds.height() > boxSize;
    // Drops flat strokes that are no mark, such as a long underline that starts outside the column
    // and runs into it.
    if (!mark && !tall)
        return false;

    // Bisection finds the first box whose bottom lies below the stroke's top. The list has no
    // lower limit, so it may hold rows far below the stroke, which the exact tests sort out.
    auto candidate
        = std::upper_bound(m_checkboxes.begin(), m_checkboxes.end(), bounds.top(),
                           [](double top, const Checkbox &row) { return top < row.box.bottom(); });
    std::vector<Row> candidates;
    for (; candidate != m_checkboxes.end(); ++candidate) {
        // An eraser can only clear a mark, so unchecked rows are no candidates for it.
        if (!eraser || candidate->style.isCheckboxChecked())
            candidates.push_back(static_cast<Row>(candidate - m_checkboxes.begin()));
    }
    if (candidates.empty())
        return false;

    StyleChanges changes;
    if (!tall) {
        const Checkbox &row = m_checkboxes[candidates.front()];
        // Only the first candidate is tried, and either the starting point or the centre has to
        // lie in its box. A tick that starts left of the box can thus still count.
        if (!row.box.contains(first) && !row.box.contains(bounds.center()))
            return false;
        changes.insert_or_assign(row.position, row.style.toggledCheckbox());
        m_hierarchy.propagate(candidates.front(), changes, true);
        return pushStyleChanges(changes);
    }
    std::vector<Row> toggled;
    for (const Row row : candidates) {
        if (!lineCrossesRect(line, m_checkboxes[row].box))
            continue;
        changes.insert_or_assign(m_checkboxes[row].position,
                                 m_checkboxes[row].style.toggledCheckbox());
        toggled.push_back(row);
    }
    if (toggled.empty())
        return false;
    // Propagation waits until all toggles are in the shared map. In a single loop, a later toggle
    // could overwrite a value that propagation had just written for that row.
    for (const Row row : toggled)
        m_hierarchy.propagate(row, changes, true);
    return pushStyleChanges(changes);
}

bool SceneCheckboxManager::lineCrossesRect(const Line &line, const QRectF &rect)
{
    // Covers strokes that touch or lie inside the box, using the box enlarged to whole
    // coordinates. The edge test below adds segments that pass through between two stored points.
    if (line.intersectsRegion(QRegion(rect.toAlignedRect())))
        return true;
    const QLineF edges[] = {
        {rect.topLeft(), rect.topRight()},
        {rect.topRight(), rect.bottomRight()},
        {rect.bottomRight(), rect.bottomLeft()},
        {rect.bottomLeft(), rect.topLeft()},
    };
    for (qsizetype i = 1; i < line.points.size(); ++i) {
        const QLineF segment(line.points[i - 1].x, line.points[i - 1].y, line.points[i].x,
                             line.points[i].y);
        for (const QLineF &edge : edges) {
            // An unbounded intersection would mean that only the extensions of the two lines meet,
            // which is no crossing.
            if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection)
                return true;
        }
    }
    return false;
}
