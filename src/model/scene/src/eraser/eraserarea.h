#pragma once

// The region an eraser stroke covers: a closed polygon, its bounds and an index of its edges
// by horizontal bands. A band is as high as there are bands (about the square root of the
// area's height), so a point test or a segment query reads the edges of one or a few bands
// instead of the whole outline, which keeps long eraser strokes cheap on busy pages.
//
// Built once per erase and read-only afterwards.

#include "scene/items/line.h"

#include <QRectF>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace scene::eraser {

struct Vertex
{
    float x = 0;
    float y = 0;
};

// Where p1 -> p2 crosses q1 -> q2, as the fraction along p1 -> p2; both ends count, and
// (nearly) parallel segments never cross.
std::optional<float> segmentIntersection(Vertex p1, Vertex p2, Vertex q1, Vertex q2);

class EraserArea
{
public:
    struct Band
    {
        // Edges whose vertical extent reaches the band, ascending, each once.
        std::vector<std::uint32_t> edges;
        float minX = 3.4028235e38f;
        float maxX = -3.4028235e38f;
    };

    // A stroke that erases by its drawn width (the eraser tool) becomes its round-capped
    // outline; any other tool (the section eraser) the region its path encloses.
    explicit EraserArea(const Line &line);

    bool contains(float x, float y) const;
    // The bands from one y to the other, in either order; nothing when both lie on the
    // same side outside the bounds.
    std::optional<std::pair<int, int>> bandRange(double a, double b) const;
    // The bands the rectangle's rows reach, narrowed to those whose edges reach its columns.
    std::optional<std::pair<int, int>> overlappingBands(double left, double top, double right,
                                                        double bottom) const;

    // Closed: the last vertex repeats the first, and edge k runs from vertex k to k + 1.
    const std::vector<Vertex> &polygon() const { return m_polygon; }
    const std::vector<Band> &bands() const { return m_bands; }
    // Null when the polygon has no vertices.
    const QRectF &bounds() const { return m_bounds; }

    // The parts of the line outside the area, in the line's own coordinates; (dx, dy) moves
    // the line into the area's. Nothing: the line is not touched; empty: it goes whole.
    std::optional<std::vector<Line>> splitLine(const Line &line, float dx, float dy) const;

private:
    std::optional<int> bandOf(double y) const;

    std::vector<Vertex> m_polygon;
    std::vector<Band> m_bands;
    QRectF m_bounds;
    int m_bandHeight = 1;
};

} // namespace scene::eraser
