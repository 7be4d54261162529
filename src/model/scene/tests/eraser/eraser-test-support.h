#pragma once

// Eraser strokes and stroked lines made from a few numbers, for the eraser tests.

#include "scene/items/line.h"

#include <QPointF>

#include <initializer_list>

namespace erasertest {

// Points joined in order, each with the stored width given (four times the drawn width).
inline Line polyline(std::initializer_list<QPointF> points, Line::Tool tool,
                     quint16 storedWidth = 8)
{
    Line line;
    line.setTool(tool);
    for (const QPointF &at : points) {
        LinePoint point;
        point.x = static_cast<float>(at.x());
        point.y = static_cast<float>(at.y());
        point.width = storedWidth;
        point.press = 128;
        line.points.append(point);
    }
    return line;
}

// A section eraser enclosing the rectangle.
inline Line sectionEraser(double left, double top, double right, double bottom)
{
    return polyline({{left, top}, {right, top}, {right, bottom}, {left, bottom}},
                    Line::EraseSection);
}

// count points along y = 0 from x = 0, 10 apart.
inline Line straightLine(int count, Line::Tool tool = Line::Ballpointv2, quint16 storedWidth = 8)
{
    Line line = polyline({}, tool, storedWidth);
    for (int i = 0; i < count; ++i) {
        LinePoint point;
        point.x = static_cast<float>(10 * i);
        point.y = 0;
        point.width = storedWidth;
        point.press = 128;
        line.points.append(point);
    }
    return line;
}

} // namespace erasertest
