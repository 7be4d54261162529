#pragma once

// The walk of the fills with varyings: LerpRaster takes the centres c with y0 < c <= y2 and
// interpolates the fill's varyings as well, additions only.

#include "strokev2/quad-edges.h"
#include "strokev2/raster-geometry.h"
#include "strokev2/raster-indices.h"
#include "strokev2/varyings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Quill {

// Fills that declare kWalksPlaneQuads: their pixels depend on the varyings smoothly enough
// that a pair whose varyings lie on one plane may be walked as one quad, its values that
// plane's rather than each triangle's to the last rounding. The textured fills, whose grain
// thresholds the varyings, keep the triangles' values to the bit.
template<class Fill>
concept WalksPlaneQuads = Fill::kWalksPlaneQuads;

template<class Fill>
class LerpRaster
{
public:
    using V = typename Fill::Varying;

    Fill fill {};

    // Inlined by force into the rasterizer's entry point: a call more per triangle costs as
    // much as several of its pixels.
    [[gnu::always_inline]] void drawTriangle(Triangle t, V va, V vb, V vc, const Scissor &scissor)
    {
        Vertex *p = t.v;
        V v[3] = {va, vb, vc};
        detail::sortByY(p, v);
        const Scissor::Overlap overlap = scissor.overlap(p);
        if (overlap == Scissor::Outside)
            return;
        if (overlap == Scissor::Inside)
            draw<false>(p, v, scissor);
        else
            draw<true>(p, v, scissor);
    }

    // Both triangles of the pair, as drawTriangle draws them one after the other, with one
    // test against the scissor for the two unless the pair lies across an edge. The corners
    // must be finite, as the stroke context's are.
    [[gnu::always_inline]] void drawPair(const TrianglePair &pair, const V (&v)[4],
                                         const Scissor &scissor)
    {
        const Scissor::Overlap overlap = scissor.overlap(pair);
        if (overlap == Scissor::Outside)
            return;
        if constexpr (WalksPlaneQuads<Fill>) {
            if (quad(pair, v, scissor, overlap == Scissor::Across))
                return;
        }
        if (overlap == Scissor::Across) {
            drawTriangle(pair.first(), v[0], v[1], v[2], scissor);
            drawTriangle(pair.second(), v[2], v[1], v[3], scissor);
            return;
        }
        Triangle t = pair.first();
        V first[3] = {v[0], v[1], v[2]};
        detail::sortByY(t.v, first);
        draw<false>(t.v, first, scissor);
        t = pair.second();
        V second[3] = {v[2], v[1], v[3]};
        detail::sortByY(t.v, second);
        draw<false>(t.v, second, scissor);
    }

private:
    [[gnu::always_inline]] static float centre(int j) { return static_cast<float>(j) + 0.5f; }

    // The pair as one convex quad when its varyings lie on one plane over it, as a stroke's
    // segments of one width and its joins' steps give them: false, having drawn nothing,
    // otherwise. The triangles would give the same values less a rounding, but each at the
    // cost of its own set-up and with every row split in two across the edge they share,
    // which for a thin stroke's quads of a few pixels is most of the work. The centres taken
    // are those of the triangles' rule, y0 < c <= y2 and left < c <= right; each row's bounds
    // and its value at the left bound come from the row alone, and the columns are stepped
    // from the anchors as the triangles' are, so the pixels do not depend on the scissor.
    [[gnu::always_inline]] bool quad(const TrianglePair &pair, const V (&v)[4],
                                     const Scissor &scissor, bool clamp)
    {
        // The plane through the first triangle; a quad whose fourth corner is off it by more
        // than a rounding is left to the triangles, and so is a sliver, whose plane a rounding
        // would tilt.
        const Vertex &p0 = pair.p[0], &p1 = pair.p[1], &p2 = pair.p[2], &p3 = pair.p[3];
        const float ax = p1.x - p0.x, ay = p1.y - p0.y;
        const float bx = p2.x - p0.x, by = p2.y - p0.y;
        const float det = ax * by - bx * ay;
        if (!(std::fabs(det) >= kLeastPlaneArea))
            return false;
        const V da = v[1] - v[0], db = v[2] - v[0];
        const V gx = (da * by - db * ay) / det;
        const V gy = (db * ax - da * bx) / det;
        const V off = v[0] + gx * (p3.x - p0.x) + gy * (p3.y - p0.y) - v[3];
        for (std::size_t i = 0; i < sizeof(V) / sizeof(float); ++i) {
            if (!(std::fabs(off[i]) <= kPlaneSlack * (1.0f + std::fabs(v[3][i]))))
                return false;
        }
        detail::QuadEdges e;
        if (!e.take(pair))
            return false;
        const float minY = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y));
        const float maxY = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y));
        int first = 0, end = 0, unused = 0;
        detail::firstRows<true, false>(minY, maxY, maxY, first, end, unused);
        const Scissor s = scissor;
        const int start = clamp ? std::max(first, s.top) : first;
        const int last = clamp ? std::min(end - 1, s.bottom - 1) : end - 1;
        // An edge that bounds no row on a side starts there from the infinity of that side,
        // which its slope of 0 keeps: the rows' bounds need no test of the edge's side.
        float xl0[4], xr0[4];
        for (int i = 0; i < 4; ++i) {
            xl0[i] = e.vl[i] == 0.0f ? e.xs[i] : e.vl[i];
            xr0[i] = e.vr[i] == 0.0f ? e.xs[i] : e.vr[i];
        }
        for (int j = start; j <= last; ++j) {
            float xl[4], xr[4];
            for (int i = 0; i < 4; ++i) {
                const float d = centre(j) - e.ys[i];
                xl[i] = xl0[i] + d * e.sl[i];
                xr[i] = xr0[i] + d * e.sr[i];
            }
            const float l = std::max(std::max(xl[0], xl[1]), std::max(xl[2], xl[3]));
            const float r = std::min(std::min(xr[0], xr[1]), std::min(xr[2], xr[3]));
            // Columns clamped to the scissor whatever the rows: an edge evaluated beyond its
            // own rows still bounds the quad, but may lie far out.
            span<true>(l, r, j, v[0] + gy * (centre(j) - p0.y) + gx * (l - p0.x), gx, s);
        }
        return true;
    }
    // In square pixels (twice the first triangle's area), and relative to a varying.
    static constexpr float kLeastPlaneArea = 0.25f;
    static constexpr float kPlaneSlack = 1e-4f;

    // The triangle sorted by y, clamped to the scissor or, well inside it, not: the same
    // arithmetic either way. Most triangles of a thin stroke cover a few pixels, so what
    // costs is the set-up: rows are counted before any division, and a triangle or part
    // without rows the scissor lets through stops there.
    template<bool Clamp>
    [[gnu::always_inline]] void draw(const Vertex *p, const V *v, const Scissor &scissor)
    {
        // A copy: the fill's stores could otherwise reach it, as far as the compiler knows.
        const Scissor s = scissor;
        const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;

        // A centre exactly at y0 is not taken; one exactly at y1 or y2 is.
        int first = 0, bottom = 0, end = 0;
        detail::firstRows<Clamp, false>(y0, y1, y2, first, bottom, end);
        const int topLast = bottom - 1;
        const int last = end - 1;
        const int top = Clamp ? std::max(first, s.top) : first;
        const int floor = Clamp ? std::min(last, s.bottom - 1) : last;
        if (top > floor)
            return;

        // Every part has rows from here, so y0 < y2, and a part's own edge is not flat
        // either: the edges' steps need no test of their height. Each part is bounded by the
        // edge 0-2.
        const float dy02 = y2 - y0;
        const float s02 = (x2 - x0) / dy02;
        const V d02 = (v[2] - v[0]) / dy02;

        if (topLast >= first && top <= topLast) {
            const float dy01 = y1 - y0;
            const V d01 = (v[1] - v[0]) / dy01;
            const float s01 = (x1 - x0) / dy01;
            const bool left02 = s01 > s02;
            const float sl = left02 ? s02 : s01;
            const float sr = left02 ? s01 : s02;
            const V dl = left02 ? d02 : d01;
            const V dr = left02 ? d01 : d02;

            // The horizontal gradient is measured once, on the part's last row.
            const float hy = centre(topLast) - y0;
            const float w = (hy * sr + x0) - (hy * sl + x0);
            const V dV = w != 0.0f ? ((v[0] + dr * hy) - (v[0] + dl * hy)) / w : V {};
            part<false, Clamp>(first, top, std::min(topLast, floor), x0, y0, sl, sr, v[0], dl, dV,
                               s);
        }
        const int bottomFirst = std::max(first, topLast + 1);
        const int bottomTop = Clamp ? std::max(bottomFirst, s.top) : bottomFirst;
        if (last >= bottomFirst && bottomTop <= floor) {
            const float dy12 = y2 - y1;
            const V d12 = (v[2] - v[1]) / dy12;
            const float s12 = (x2 - x1) / dy12;
            // Going up from vertex 2, the edge with the larger slope lies to the left.
            const bool left02 = s12 < s02;
            const float sl = left02 ? s02 : s12;
            const float sr = left02 ? s12 : s02;
            const V dl = left02 ? d02 : d12;
            const V dr = left02 ? d12 : d02;

            // Here the gradient is measured on the part's first row.
            const float m = y2 - centre(bottomFirst);
            const float xl0 = x2 - m * sl;
            const float xr0 = x2 - m * sr;
            const V vl0 = v[2] - dl * m;
            const V vr0 = v[2] - dr * m;
            const V dV = xr0 != xl0 ? (vr0 - vl0) / (xr0 - xl0) : V {};
            part<true, Clamp>(bottomFirst, bottomTop, floor, x2, y2, sl, sr, v[2], dl, dV, s);
        }
    }

    // Rows start to end of the part whose rows begin at `first`, between the edges through
    // (ax, ay) with slopes sl and sr, the varying starting from va there and changing by dl a
    // row; the walk of MonoRaster's parts, with the same anchors. The bottom part measures
    // its rows from vertex 2, upwards.
    template<bool FromBottom, bool Clamp>
    [[gnu::always_inline]] void part(int first, int start, int end, float ax, float ay, float sl,
                                     float sr, const V &va, const V &dl, const V &dV,
                                     const Scissor &s)
    {
        float xl = 0.0f, xr = 0.0f;
        V vl {};
        // The lambdas are inlined by force as well: left to the compiler they stay calls,
        // one or two per row and run, each as dear as the row's set-up.
        auto at = [&](int j) __attribute__((always_inline))
        {
            if constexpr (FromBottom) {
                const float mj = ay - centre(j);
                xl = ax - mj * sl;
                xr = ax - mj * sr;
                vl = va - dl * mj;
            } else {
                const float dyc = centre(j) - ay;
                xl = ax + dyc * sl;
                xr = ax + dyc * sr;
                vl = va + dl * dyc;
            }
        };
        // Unclamped, the walk starts on its first row, which no anchor lies before.
        int j = Clamp ? std::max(first, detail::anchorAtOrBefore(start)) : first;
        at(j);
        // Rows on to `to`, each from the one before.
        auto rowsTo = [&](int to) __attribute__((always_inline))
        {
            for (;;) {
                span<Clamp>(xl, xr, j, vl, dV, s);
                if (j == to)
                    return;
                ++j;
                xl += sl;
                xr += sr;
                vl += dl;
            }
        };
        if constexpr (!Clamp) {
            // The few rows of a thin stroke's triangle seldom reach an anchor: then they step
            // on from the first without the anchors' bookkeeping.
            if (detail::anchorAtOrBefore(first) == detail::anchorAtOrBefore(end)) {
                rowsTo(end);
                return;
            }
        }
        if constexpr (Clamp) {
            while (j < start) {
                ++j;
                if (detail::isAnchor(j)) {
                    at(j);
                } else {
                    xl += sl;
                    xr += sr;
                    vl += dl;
                }
            }
        }
        for (;;) {
            // The rows up to the next anchor step on; the anchor starts afresh.
            rowsTo(std::min(end, detail::anchorAtOrBefore(j) + (detail::kAnchor - 1)));
            if (j == end)
                return;
            ++j;
            at(j);
        }
    }

    template<bool Clamp>
    [[gnu::always_inline]] void span(float xl, float xr, int j, const V &vl, const V &dV,
                                     const Scissor &s)
    {
        // Also false for NaN, which only a degenerate triangle gives.
        if (!(xl <= xr))
            return;
        // The columns whose centres the run covers; none when it ends before the first.
        int first = 0, last = 0;
        detail::floorIndices<Clamp>(xl + 0.5f, xr - 0.5f, first, last);
        const int lo = Clamp ? std::max(first, s.left) : first;
        const int hi = Clamp ? std::min(last, s.right - 1) : last;
        if (lo > hi)
            return;
        auto valueAt = [&](int c) __attribute__((always_inline))
        {
            return vl + dV * (static_cast<float>(c) + 0.5f - xl);
        };
        if constexpr (!Clamp) {
            // Unclamped, a run within one anchor's columns is handed over whole.
            if (detail::anchorAtOrBefore(lo) == detail::anchorAtOrBefore(hi)) {
                fill.fillSpan(lo + s.offsetX, j + s.offsetY, hi - lo + 1, valueAt(lo), dV);
                return;
            }
        }
        // Columns before the window still step the value as a fill would.
        int c = Clamp ? std::max(first, detail::anchorAtOrBefore(lo)) : first;
        V value = valueAt(c);
        if constexpr (Clamp) {
            while (c < lo) {
                ++c;
                value = detail::isAnchor(c) ? valueAt(c) : value + dV;
            }
        }
        for (;;) {
            const int end = std::min(hi, detail::anchorAtOrBefore(c) + detail::kAnchor - 1);
            fill.fillSpan(c + s.offsetX, j + s.offsetY, end - c + 1, value, dV);
            if (end == hi)
                return;
            c = end + 1;
            value = valueAt(c);
        }
    }
};

} // namespace Quill
