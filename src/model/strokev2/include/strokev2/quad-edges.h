#pragma once

#include "strokev2/raster-geometry.h"

#include <cmath>

namespace Quill {

namespace detail {

// A pair as the convex quad p0 p1 p3 p2 round the edge its triangles share, each edge from
// its upper end: its slope where it bounds the rows on the left (sl, vl 0) or on the right
// (sr, vr 0), and -inf (vl) or +inf (vr) where it does not, so that a row runs from the
// largest left bound to the smallest right one. A flat edge bounds no row, nor one so
// nearly flat that its slope would overflow a walk: it lies within 1e-20 of a pixel's height
// of its row.
struct QuadEdges
{
    Vertex q[4];
    float ys[4], xs[4], sl[4], sr[4], vl[4], vr[4];

    // False for a bow tie or a quad of no area, which are left to the triangles.
    [[gnu::always_inline]] bool take(const TrianglePair &pair)
    {
        q[0] = pair.p[0];
        q[1] = pair.p[1];
        q[2] = pair.p[3];
        q[3] = pair.p[2];
        float turn[4];
        for (int i = 0; i < 4; ++i) {
            const Vertex &a = q[i], &b = q[(i + 1) & 3], &c = q[(i + 2) & 3];
            turn[i] = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        }
        const bool left = turn[0] >= 0.0f && turn[1] >= 0.0f && turn[2] >= 0.0f && turn[3] >= 0.0f;
        const bool right = turn[0] <= 0.0f && turn[1] <= 0.0f && turn[2] <= 0.0f && turn[3] <= 0.0f;
        if (left == right)
            return false;
        constexpr float kInf = __builtin_huge_valf();
        for (int i = 0; i < 4; ++i) {
            const Vertex &a = q[i], &b = q[(i + 1) & 3];
            const bool down = a.y < b.y;
            const Vertex &top = down ? a : b, &bottom = down ? b : a;
            xs[i] = top.x;
            ys[i] = top.y;
            const float slope = (bottom.x - top.x) / (bottom.y - top.y);
            // An edge bounds the rows on the right where its direction down or up agrees with
            // the way the quad turns, on the left otherwise.
            const bool bounds = std::fabs(slope) <= 1e20f;
            const bool isLeft = bounds && (down != left);
            const bool isRight = bounds && (down == left);
            sl[i] = isLeft ? slope : 0.0f;
            sr[i] = isRight ? slope : 0.0f;
            vl[i] = isLeft ? 0.0f : -kInf;
            vr[i] = isRight ? 0.0f : kInf;
        }
        return true;
    }
};

} // namespace detail

} // namespace Quill
