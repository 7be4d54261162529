#pragma once

#include "strokev2/raster-geometry.h"
#include "strokev2/raster-indices.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace Quill {

// A stroke's outline in page pixels, gathered whole before it is filled once: directed edges
// whose crossings of each row's centre line count +1 going down and -1 going up. The pieces
// of a stroke (its segments, joins and caps) each turn the same way, so a pixel centre lies
// in as many pieces as the edges left of it count, and one that any piece covers is filled
// once whatever the overlaps. A row takes the centres c with top <= c < bottom of an edge, as
// the quads' and triangles' walks do, and a crossing is measured from the edge's upper end
// alone: the same for every tile.
struct OutlineEdge
{
    float x = 0.0f;
    float y = 0.0f;
    float slope = 0.0f;
    int first = 0;
    int end = 0;
    int dir = 0;
};

class Outline
{
public:
    [[gnu::always_inline]] void add(Vertex a, Vertex b)
    {
        int ra = 0, rb = 0, unused = 0;
        detail::firstRows<true, true>(a.y, b.y, b.y, ra, rb, unused);
        add(a, b, ra, rb);
    }
    // Edges a -> b and c -> d, their ends' rows found at once.
    [[gnu::always_inline]] void add(Vertex a, Vertex b, Vertex c, Vertex d)
    {
        int r[4];
        detail::firstRows4(a.y, b.y, c.y, d.y, r);
        add(a, b, r[0], r[1]);
        add(c, d, r[2], r[3]);
    }
    // Edges from each point to the next, each point's row found once, four at a time.
    void addChain(const Vertex *p, int count)
    {
        int before = 0;
        for (int i = 0; i < count; i += 4) {
            const auto y = [&](int k) { return p[std::min(k, count - 1)].y; };
            int r[4];
            detail::firstRows4(y(i), y(i + 1), y(i + 2), y(i + 3), r);
            if (i > 0)
                add(p[i - 1], p[i], before, r[0]);
            for (int k = 0; k < 3 && i + k + 1 < count; ++k)
                add(p[i + k], p[i + k + 1], r[k], r[k + 1]);
            before = r[3];
        }
    }
    // Edge a -> b whose ends' first rows below them (a centre at y taken) are ra and rb.
    [[gnu::always_inline]] void add(Vertex a, Vertex b, int ra, int rb)
    {
        const bool down = a.y < b.y;
        const Vertex &top = down ? a : b, &bottom = down ? b : a;
        // Many of a thin stroke's edges lie between two centre lines: they are left before
        // the division.
        const int first = down ? ra : rb, end = down ? rb : ra;
        if (first >= end)
            return;
        const float slope = (bottom.x - top.x) / (bottom.y - top.y);
        // NaN is left out, and an edge so nearly flat that its slope would overflow.
        if (!(std::fabs(slope) <= 1e20f))
            return;
        edges.push_back({top.x, top.y, slope, first, end, down ? 1 : -1});
        this->top = std::min(this->top, first);
        this->bottom = std::max(this->bottom, end);
        minX = std::min(minX, std::min(a.x, b.x));
        maxX = std::max(maxX, std::max(a.x, b.x));
    }
    bool empty() const { return edges.empty(); }
    void clear()
    {
        edges.clear();
        top = INT_MAX;
        bottom = INT_MIN;
        minX = __builtin_huge_valf();
        maxX = -__builtin_huge_valf();
    }

    std::vector<OutlineEdge> edges;
    // The rows any edge crosses: top to bottom - 1.
    int top = INT_MAX;
    int bottom = INT_MIN;
    // The edges' extent across.
    float minX = __builtin_huge_valf();
    float maxX = -__builtin_huge_valf();
};

} // namespace Quill
