#pragma once

// A stroke context's caps: the corners of a cap beyond a stroke's end, and its pairs.

#include "strokev2/stroke-context.h"

#include <cmath>
#include <cstdint>

namespace Quill {

template<class V, class Raster>
inline void StrokeContext<V, Raster>::drawCap(Edge a, Edge b, const StrokePoint<V> &at, bool atEnd,
                                              std::uint8_t style)
{
    Vertex pa[kMaxCap + 1], pb[kMaxCap + 1];
    const int n = capCorners(a, b, at, atEnd, style, pa, pb);
    const V &va = at.plus;
    const V &vb = at.minus;
    for (int k = 1; k <= n; ++k)
        emitPair({{pa[k - 1], pa[k], pb[k - 1], pb[k]}}, {va, va, vb, vb});
}

template<class V, class Raster>
inline int StrokeContext<V, Raster>::capCorners(Edge a, Edge b, const StrokePoint<V> &at,
                                                bool atEnd, std::uint8_t style, Vertex *pa,
                                                Vertex *pb) const
{
    const float w = at.width;
    if (!(w > 0.0f) || style == CapNone)
        return 0;
    if (!atEnd) {
        // Build the start cap beyond the start: each edge reversed, and the two swapped.
        // The varyings keep their sides, as the original strokes were drawn.
        const Edge ra {b.end, b.start};
        const Edge rb {a.end, a.start};
        a = ra;
        b = rb;
    }
    pa[0] = a.end;
    pb[0] = b.end;
    if (style == CapRound) {
        const float r = w / 2.0f;
        const Vertex c {at.x, at.y};
        const float p = static_cast<float>(static_cast<double>(r) * M_PI);
        const double divisions = std::ceil(std::fabs(static_cast<double>(p) / M_PI));
        // At least two divisions: with one, the single step of pi from each edge lands on
        // the other edge and the cap folds onto the end edge, so a stroke under two pixels
        // wide lost both caps, and a tap's dot, which is little but its caps, vanished.
        const int m = divisions > 30.0 ? 30 : (divisions < 2.0 ? 2 : static_cast<int>(divisions));
        const int n = m / 2 > 1 ? m / 2 : 1;
        // The radius to the end corner, turned by k pi / m towards the tip from either
        // side (a turn by pi - k pi / m from the end corner), by a rotation a step.
        double ux = a.end.x - c.x, uy = a.end.y - c.y;
        const double length = std::sqrt(ux * ux + uy * uy);
        if (!(length > 0.0))
            return 0;
        ux *= r / length;
        uy *= r / length;
        double sd = 0.0, cd = 1.0;
        detail::sinCos(M_PI / m, sd, cd);
        double ck = 1.0, sk = 0.0;
        // The fan walks from both edges towards the tip; every vertex keeps the varying
        // of the side it started from.
        for (int k = 1; k <= n; ++k) {
            const double rc = ck * cd - sk * sd;
            sk = ck * sd + sk * cd;
            ck = rc;
            pa[k] = {c.x + static_cast<float>(ux * ck - uy * sk),
                     c.y + static_cast<float>(ux * sk + uy * ck)};
            pb[k] = {c.x + static_cast<float>(-ux * ck - uy * sk),
                     c.y + static_cast<float>(ux * sk - uy * ck)};
        }
        return n;
    }
    if (style == CapSquare) {
        // Half the current width, not the cap point's: what strokes have always used.
        const float h = width / 2.0f;
        pa[1] = extend(a, h);
        pb[1] = extend(b, h);
        return 1;
    }
    return 0;
}

} // namespace Quill
