#pragma once

// The walk with varyings as it was before its set-up was made shorter for the small
// triangles of thin strokes, kept unchanged as the reference the rasterizer is held to: the
// same spans, the same values to the bit, for every triangle and scissor.

#include "strokev2/raster.h"

namespace stroketest {

using Quill::Scissor;
using Quill::Triangle;
using Quill::Vertex;
namespace detail = Quill::detail;

template<class Fill>
class PlainLerpRaster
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
        if (scissor.overlap(p) == Scissor::Outside)
            return;
        const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;

        // A centre exactly at y0 is not taken; one exactly at y1 or y2 is.
        int first = 0, bottom = 0, end = 0;
        detail::firstRows<true, false>(y0, y1, y2, first, bottom, end);
        const int topLast = bottom - 1;
        const int last = end - 1;

        const float dy01 = y1 - y0;
        const float dy02 = y2 - y0;
        const float dy12 = y2 - y1;
        // Each edge's step is made only for a part that has rows: most of a stroke's
        // triangles have one part at most.
        auto step = [](const V &from, const V &to, float dy) {
            return dy != 0.0f ? (to - from) / dy : V {};
        };
        const V d02 = step(v[0], v[2], dy02);

        if (topLast >= first) {
            const V d01 = step(v[0], v[1], dy01);
            const float s01 = (x1 - x0) / dy01;
            const float s02 = (x2 - x0) / dy02;
            const bool left02 = s01 > s02;
            const float sl = left02 ? s02 : s01;
            const float sr = left02 ? s01 : s02;
            const V dl = left02 ? d02 : d01;
            const V dr = left02 ? d01 : d02;

            // The horizontal gradient is measured once, on the part's last row.
            const float hy = centre(topLast) - y0;
            const float w = (hy * sr + x0) - (hy * sl + x0);
            const V dV = w != 0.0f ? ((v[0] + dr * hy) - (v[0] + dl * hy)) / w : V {};
            part<false>(first, topLast, x0, y0, sl, sr, v[0], dl, dV, scissor);
        }
        const int bottomFirst = std::max(first, topLast + 1);
        if (last >= bottomFirst) {
            const V d12 = step(v[1], v[2], dy12);
            const float s12 = (x2 - x1) / dy12;
            const float s02 = (x2 - x0) / dy02;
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
            part<true>(bottomFirst, last, x2, y2, sl, sr, v[2], dl, dV, scissor);
        }
    }

private:
    [[gnu::always_inline]] static float centre(int j) { return static_cast<float>(j) + 0.5f; }

    // Rows first to last between the edges through (ax, ay) with slopes sl and sr, the varying
    // starting from va there and changing by dl a row; the walk of MonoRaster's parts, with
    // the same anchors. The bottom part measures its rows from vertex 2, upwards.
    template<bool FromBottom>
    [[gnu::always_inline]] void part(int first, int last, float ax, float ay, float sl, float sr,
                                     const V &va, const V &dl, const V &dV, const Scissor &s)
    {
        const int start = std::max(first, s.top);
        const int end = std::min(last, s.bottom - 1);
        if (start > end)
            return;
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
        int j = std::max(first, detail::anchorAtOrBefore(start));
        at(j);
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
        for (;;) {
            // The rows up to the next anchor step on; the anchor starts afresh.
            const int stop = std::min(end, detail::anchorAtOrBefore(j) + (detail::kAnchor - 1));
            for (;;) {
                span(xl, xr, j, vl, dV, s);
                if (j == stop)
                    break;
                ++j;
                xl += sl;
                xr += sr;
                vl += dl;
            }
            if (j == end)
                return;
            ++j;
            at(j);
        }
    }

    [[gnu::always_inline]] void span(float xl, float xr, int j, const V &vl, const V &dV,
                                     const Scissor &s)
    {
        // Also false for NaN, which only a degenerate triangle gives.
        if (!(xl <= xr))
            return;
        // The columns whose centres the run covers; none when it ends before the first.
        int first = 0, last = 0;
        detail::floorIndices(xl + 0.5f, xr - 0.5f, first, last);
        const int lo = std::max(first, s.left);
        const int hi = std::min(last, s.right - 1);
        if (lo > hi)
            return;
        auto valueAt = [&](int c) __attribute__((always_inline))
        {
            return vl + dV * (static_cast<float>(c) + 0.5f - xl);
        };
        // Columns before the window still step the value as a fill would.
        int c = std::max(first, detail::anchorAtOrBefore(lo));
        V value = valueAt(c);
        while (c < lo) {
            ++c;
            value = detail::isAnchor(c) ? valueAt(c) : value + dV;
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

} // namespace stroketest
