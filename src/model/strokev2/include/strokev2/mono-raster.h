#pragma once

// The walk of the fills without varyings: MonoRaster takes the centres c with y0 <= c < y2
// and, in a row, left < centre <= right, additions only.

#include "strokev2/outline.h"
#include "strokev2/quad-edges.h"
#include "strokev2/raster-geometry.h"
#include "strokev2/raster-indices.h"
#include "strokev2/varyings.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

namespace Quill {

// For fills without varyings: fill.fillSpan(x, y, count), in target pixels.
template<class Fill>
class MonoRaster
{
public:
    Fill fill {};

    [[gnu::always_inline]] void drawTriangle(Triangle t, const Scissor &scissor)
    {
        Vertex *p = t.v;
        VaryingNoop unused[3];
        detail::sortByY(p, unused);
        const Scissor::Overlap overlap = scissor.overlap(p);
        if (overlap == Scissor::Outside)
            return;
        if (overlap == Scissor::Inside)
            draw<false>(p, scissor);
        else
            draw<true>(p, scissor);
    }

    // Both triangles of the pair, as drawTriangle draws them one after the other; the test
    // against the scissor is made once for the pair unless it lies across an edge. The
    // corners must be finite, as the stroke context's are: it drops triangles that are not.
    [[gnu::always_inline]] void drawPair(const TrianglePair &pair, const Scissor &scissor)
    {
        const Scissor::Overlap overlap = scissor.overlap(pair);
        if (overlap == Scissor::Outside)
            return;
        // Every pair a stroke makes (a segment, a join's step, a cap's step) is a convex
        // quad, p0 p1 p3 p2 round its edge: its rows are walked once between its outline's
        // edges, where its two triangles cost two set-ups, four parts and a row each across
        // the edge they share.
        if (quad(pair, scissor, overlap == Scissor::Across))
            return;
        if (overlap == Scissor::Across) {
            drawTriangle(pair.first(), scissor);
            drawTriangle(pair.second(), scissor);
            return;
        }
        VaryingNoop unused[3];
        Triangle t = pair.first();
        detail::sortByY(t.v, unused);
        draw<false>(t.v, scissor);
        t = pair.second();
        detail::sortByY(t.v, unused);
        draw<false>(t.v, scissor);
    }

    // The pixels whose centres the outline winds round, each row's runs handed over once. A
    // crossing adds its count to every pixel from the first whose centre lies right of it,
    // so each row gathers the counts' changes in its cells and sums them left to right over
    // the columns its crossings reach, which costs what the stroke spans, not a sort of the
    // many crossings a row of a scribble has. The cells are left at zero as they are read.
    void fillOutline(const Outline &outline, const Scissor &scissor)
    {
        const Scissor s = scissor;
        const int top = std::max(outline.top, s.top);
        const int bottom = std::min(outline.bottom, s.bottom);
        if (top >= bottom || !(outline.minX <= outline.maxX))
            return;
        // The columns the crossings may reach, a column to spare each side for rounding; one
        // beyond the last ends every run the scissor cuts.
        const int left = std::max(s.left, detail::floorIndex(outline.minX + 0.5f) - 1);
        const int right = std::min(s.right, detail::floorIndex(outline.maxX + 0.5f) + 2);
        if (left >= right)
            return;
        const auto rows = static_cast<std::size_t>(bottom - top);
        const auto width = static_cast<std::size_t>(right - left + 1);
        if (m_cells.size() < rows * width)
            m_cells.resize(rows * width, 0);
        m_reach.assign(rows, {INT_MAX, INT_MIN});
        int *cells = m_cells.data();
        for (const OutlineEdge &e : outline.edges) {
            const int a = std::max(e.first, top), b = std::min(e.end, bottom);
            for (int j = a; j < b; ++j) {
                const float x = e.x + (centre(j) - e.y) * e.slope + 0.5f;
                const int c = std::clamp(detail::floorIndex(x), left, right) - left;
                const auto r = static_cast<std::size_t>(j - top);
                cells[r * width + static_cast<std::size_t>(c)] += e.dir;
                Reach &reach = m_reach[r];
                reach.first = std::min(reach.first, c);
                reach.last = std::max(reach.last, c);
            }
        }
        for (std::size_t r = 0; r < rows; ++r) {
            const Reach reach = m_reach[r];
            if (reach.first > reach.last)
                continue;
            int *row = cells + r * width;
            const int j = top + static_cast<int>(r);
            int winding = 0, from = 0;
            for (int c = reach.first; c <= reach.last; ++c) {
                const int d = row[c];
                if (d == 0)
                    continue;
                row[c] = 0;
                const int before = winding;
                winding += d;
                if (before == 0)
                    from = c;
                else if (winding == 0)
                    fill.fillSpan(from + left + s.offsetX, j + s.offsetY, c - from);
            }
        }
    }

private:
    // The pair as one convex quad, if it is one: false, having drawn nothing, otherwise. The
    // quad is the intersection of its edges' half-planes, so each row runs from the rightmost
    // of the edges that bound it on the left to the leftmost of those on the right, every edge
    // followed by additions from its upper end (and afresh at each anchor, as the parts are):
    // the centres taken are those of the triangles' rule, y0 <= c < y2 and left < c <= right,
    // and the pixels do not depend on the scissor. A flat edge bounds no row, nor one so
    // nearly flat that its slope would overflow the walk: it lies within 1e-20 of a pixel's
    // height of its row.
    [[gnu::always_inline]] bool quad(const TrianglePair &pair, const Scissor &scissor, bool clamp)
    {
        detail::QuadEdges e;
        if (!e.take(pair))
            return false;
        const Vertex *q = e.q;
        const float *ys = e.ys, *xs = e.xs, *sl = e.sl, *sr = e.sr, *vl = e.vl, *vr = e.vr;
        const float minY = std::min(std::min(q[0].y, q[1].y), std::min(q[2].y, q[3].y));
        const float maxY = std::max(std::max(q[0].y, q[1].y), std::max(q[2].y, q[3].y));
        int first = 0, end = 0, unused = 0;
        detail::firstRows<true, true>(minY, maxY, maxY, first, end, unused);
        const Scissor s = scissor;
        const int start = clamp ? std::max(first, s.top) : first;
        const int last = clamp ? std::min(end - 1, s.bottom - 1) : end - 1;
        if (start > last)
            return true;
        float xl[4], xr[4];
        auto at = [&](int j) __attribute__((always_inline))
        {
            for (int i = 0; i < 4; ++i) {
                const float d = centre(j) - ys[i];
                xl[i] = vl[i] == 0.0f ? xs[i] + d * sl[i] + 0.5f : vl[i];
                xr[i] = vr[i] == 0.0f ? xs[i] + d * sr[i] + 0.5f : vr[i];
            }
        };
        auto step = [&]() __attribute__((always_inline))
        {
            for (int i = 0; i < 4; ++i) {
                xl[i] += sl[i];
                xr[i] += sr[i];
            }
        };
        int j = std::max(first, detail::anchorAtOrBefore(start));
        at(j);
        while (j < start) {
            ++j;
            if (detail::isAnchor(j))
                at(j);
            else
                step();
        }
        for (;;) {
            const float l = std::max(std::max(xl[0], xl[1]), std::max(xl[2], xl[3]));
            const float r = std::min(std::min(xr[0], xr[1]), std::min(xr[2], xr[3]));
            // Columns clamped to the scissor whatever the rows: an edge evaluated beyond its
            // own rows still bounds the quad, but may lie far out.
            span<true>(l, r, j, s);
            if (j == last)
                return true;
            ++j;
            if (detail::isAnchor(j))
                at(j);
            else
                step();
        }
    }

    // Clamped to the scissor, or not: the same arithmetic either way.
    template<bool Clamp>
    [[gnu::always_inline]] void draw(const Vertex *p, const Scissor &scissor)
    {
        // A copy: the fill's stores could otherwise reach it, as far as the compiler knows.
        const Scissor s = scissor;
        const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
        // Many of a stroke's triangles are slivers between two row centres: their parts
        // are left before the divisions.
        int topFirst = 0, first = 0, end = 0;
        detail::firstRows<Clamp, true>(y0, y1, y2, topFirst, first, end);
        const int topLast = first - 1;
        if (y0 != y1 && topFirst <= topLast) {
            const float s01 = (x1 - x0) / (y1 - y0);
            const float s02 = (x2 - x0) / (y2 - y0);
            part<Clamp>(topFirst, topLast, x0, y0, s01 <= s02 ? s01 : s02, s01 <= s02 ? s02 : s01,
                        s);
        }
        const int last = end - 1;
        if (y1 != y2 && first <= last) {
            const float s12 = (x2 - x1) / (y2 - y1);
            const float s02 = (x2 - x0) / (y2 - y0);
            // Which edge is left is decided on the part's first row. Measured from vertex 2,
            // x2 + (c - y2) s is x2 - (y2 - c) s to the bit.
            const float m = y2 - centre(first);
            const bool left12 = x2 - m * s12 + 0.5f <= x2 - m * s02 + 0.5f;
            part<Clamp>(first, last, x2, y2, left12 ? s12 : s02, left12 ? s02 : s12, s);
        }
    }

    [[gnu::always_inline]] static float centre(int j) { return static_cast<float>(j) + 0.5f; }

    // Rows first to last between the edges through (ax, ay) with slopes sl and sr, inlined by
    // force: the rows of a stroke's triangles are so short that a call costs more than the
    // pixels.
    template<bool Clamp>
    [[gnu::always_inline]] void part(int first, int last, float ax, float ay, float sl, float sr,
                                     const Scissor &s)
    {
        const int start = Clamp ? std::max(first, s.top) : first;
        const int end = Clamp ? std::min(last, s.bottom - 1) : last;
        if (start > end)
            return;
        int j = std::max(first, detail::anchorAtOrBefore(start));
        float xl = edgeAt(j, ax, ay, sl);
        float xr = edgeAt(j, ax, ay, sr);
        while (j < start) {
            ++j;
            const bool anchor = detail::isAnchor(j);
            xl = anchor ? edgeAt(j, ax, ay, sl) : xl + sl;
            xr = anchor ? edgeAt(j, ax, ay, sr) : xr + sr;
        }
        for (;;) {
            // The rows up to the next anchor step on; the anchor starts afresh.
            const int stop = std::min(end, detail::anchorAtOrBefore(j) + (detail::kAnchor - 1));
            for (;;) {
                span<Clamp>(xl, xr, j, s);
                if (j == stop)
                    break;
                ++j;
                xl += sl;
                xr += sr;
            }
            if (j == end)
                return;
            ++j;
            xl = edgeAt(j, ax, ay, sl);
            xr = edgeAt(j, ax, ay, sr);
        }
    }

    // The edge at row j's centre, half a pixel on: truncation then gives the columns whose
    // centres lie right of it.
    [[gnu::always_inline]] static float edgeAt(int j, float ax, float ay, float slope)
    {
        return ax + (centre(j) - ay) * slope + 0.5f;
    }

    template<bool Clamp>
    [[gnu::always_inline]] void span(float xl, float xr, int j, const Scissor &s)
    {
        // Also false for NaN, which only a degenerate triangle gives.
        if (!(xl <= xr))
            return;
        int first = 0, end = 0;
        detail::floorIndices<Clamp>(xl, xr, first, end);
        if constexpr (Clamp) {
            first = std::max(first, s.left);
            end = std::min(end, s.right);
        }
        if (end > first)
            fill.fillSpan(first + s.offsetX, j + s.offsetY, end - first);
    }

    struct Reach
    {
        int first;
        int last;
    };
    std::vector<int> m_cells;
    std::vector<Reach> m_reach;
};

} // namespace Quill
