#pragma once

// Clipping of stroke triangles to the clip bounds, so that the rasterizers, which trust their
// input, only ever see triangles inside the image. Four stages in a fixed order: left, right,
// top, bottom. A cut point takes the boundary value itself on the stage's axis, and its other
// coordinate and its varyings are interpolated along the cut edge.

#include "strokev2/raster.h"

#include <cmath>
#include <utility>

namespace Quill {

struct ClipBounds
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

namespace detail {

template<int Stage>
constexpr bool stageOnX = Stage < 2;
// Left and top keep the side above their bound, right and bottom the side below.
template<int Stage>
constexpr float stageSign = (Stage == 0 || Stage == 2) ? 1.0f : -1.0f;

template<int Stage>
float stageBound(const ClipBounds &b)
{
    if constexpr (Stage == 0)
        return b.left;
    else if constexpr (Stage == 1)
        return b.right;
    else if constexpr (Stage == 2)
        return b.top;
    else
        return b.bottom;
}

template<int Stage>
float &stageCoord(Vertex &p)
{
    if constexpr (stageOnX<Stage>)
        return p.x;
    else
        return p.y;
}

template<int Stage, class V, class Sink>
void clipStage(const ClipBounds &bounds, Vertex (&p)[3], V (&v)[3], Sink &sink)
{
    if constexpr (Stage == 4) {
        sink(Triangle {{p[0], p[1], p[2]}}, v[0], v[1], v[2]);
    } else {
        constexpr float sign = stageSign<Stage>;
        const float bound = stageBound<Stage>(bounds);
        const float key = sign * bound;
        // Order the vertices by how far they lie on the kept side; varyings travel along.
        int i0 = 0, i1 = 1, i2 = 2;
        auto k = [&](int i) { return sign * stageCoord<Stage>(p[i]); };
        if (k(i0) > k(i1))
            std::swap(i0, i1);
        if (k(i0) > k(i2))
            std::swap(i0, i2);
        if (k(i1) > k(i2))
            std::swap(i1, i2);
        if (k(i0) >= key) {
            clipStage<Stage + 1>(bounds, p, v, sink);
            return;
        }
        if (k(i2) <= key)
            return;
        auto cut = [&](int in, int out, Vertex &q, V &w) {
            const float cin = stageCoord<Stage>(p[in]);
            const float cout = stageCoord<Stage>(p[out]);
            const float t = (bound - cout) / (cin - cout);
            q.x = p[out].x + (p[in].x - p[out].x) * t;
            q.y = p[out].y + (p[in].y - p[out].y) * t;
            stageCoord<Stage>(q) = bound;
            w = v[out] + (v[in] - v[out]) * t;
        };
        if (k(i1) <= key) {
            // One vertex on the kept side.
            Vertex q[3];
            V w[3];
            cut(i2, i0, q[0], w[0]);
            cut(i2, i1, q[1], w[1]);
            q[2] = p[i2];
            w[2] = v[i2];
            clipStage<Stage + 1>(bounds, q, w, sink);
        } else {
            // Two: the quad between them and the two cut points, split along a diagonal.
            Vertex q01, q02;
            V w01, w02;
            cut(i1, i0, q01, w01);
            cut(i2, i0, q02, w02);
            Vertex a[3] = {q01, p[i1], p[i2]};
            V va[3] = {w01, v[i1], v[i2]};
            clipStage<Stage + 1>(bounds, a, va, sink);
            Vertex b[3] = {q01, p[i2], q02};
            V vb[3] = {w01, v[i2], w02};
            clipStage<Stage + 1>(bounds, b, vb, sink);
        }
    }
}

} // namespace detail

// Hands the parts of the triangle inside `bounds` to sink(triangle, va, vb, vc). A triangle
// with all three vertices within the bounds (edges included) goes through unchanged.
template<class V, class Sink>
void clipTriangle(const ClipBounds &bounds, const Triangle &t, const V &va, const V &vb,
                  const V &vc, Sink &&sink)
{
    bool inside = true;
    for (const Vertex &p : t.v)
        inside = inside && p.x >= bounds.left && p.x <= bounds.right && p.y >= bounds.top
            && p.y <= bounds.bottom;
    if (inside) {
        sink(t, va, vb, vc);
        return;
    }
    Vertex p[3] = {t.v[0], t.v[1], t.v[2]};
    V v[3] = {va, vb, vc};
    detail::clipStage<0>(bounds, p, v, sink);
}

// A vertex that is not finite would turn the rasterizer's walk into undefined conversions
// and writes outside the image; such triangles carry no drawable area and are dropped.
inline bool isFinite(const Triangle &t)
{
    for (const Vertex &p : t.v) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    return true;
}

} // namespace Quill
