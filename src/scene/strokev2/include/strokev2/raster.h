#pragma once

// Triangle scan conversion. A rasterizer finds the pixels whose centres lie in a triangle,
// row by row, and hands each row's run to its fill's fillSpan. Pixel (i, j) covers
// [i, i + 1) x [j, j + 1) with its centre at (i + 0.5, j + 0.5).
//
// The two traversals differ only where a vertex or an edge passes exactly through pixel
// centres. MonoRaster takes the centres c with y0 <= c < y2 and, in a row, left < centre <=
// right; LerpRaster takes y0 < c <= y2 and interpolates the fill's varyings as well. The walks
// are additions only; callers pass triangles already clipped to the image (StrokeContext
// does), so every span lies inside it.

#include "strokev2/varyings.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace Quill {

struct Vertex
{
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const Vertex &, const Vertex &) = default;
};

struct Triangle
{
    Vertex v[3];
};

namespace detail {

inline int truncToInt(float v)
{
    return static_cast<int>(v);
}

} // namespace detail

// For fills without varyings: fill.fillSpan(x, y, count).
template<class Fill>
class MonoRaster
{
public:
    Fill fill {};

    void drawTriangle(Triangle t)
    {
        Vertex *p = t.v;
        if (p[0].y > p[1].y)
            std::swap(p[0], p[1]);
        if (p[0].y > p[2].y)
            std::swap(p[0], p[2]);
        if (p[1].y > p[2].y)
            std::swap(p[1], p[2]);
        const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;

        // A centre exactly at y0 is taken.
        const float fy0 = std::floor(y0);
        float yc = (y0 - fy0 <= 0.5f) ? fy0 + 0.5f : fy0 + 1.5f;

        if (y0 != y1) {
            const float s01 = (x1 - x0) / (y1 - y0);
            const float s02 = (x2 - x0) / (y2 - y0);
            const float sl = s01 <= s02 ? s01 : s02;
            const float sr = s01 <= s02 ? s02 : s01;
            float xl = x0 + (yc - y0) * sl + 0.5f;
            float xr = x0 + (yc - y0) * sr + 0.5f;
            for (; yc < y1; yc += 1.0f, xl += sl, xr += sr)
                row(xl, xr, yc);
        }
        if (y1 != y2) {
            const float s12 = (x2 - x1) / (y2 - y1);
            const float s02 = (x2 - x0) / (y2 - y0);
            const float a = x2 - (y2 - yc) * s12 + 0.5f;
            const float b = x2 - (y2 - yc) * s02 + 0.5f;
            float xl = a <= b ? a : b;
            float xr = a <= b ? b : a;
            const float sl = a <= b ? s12 : s02;
            const float sr = a <= b ? s02 : s12;
            for (; yc < y2; yc += 1.0f, xl += sl, xr += sr)
                row(xl, xr, yc);
        }
    }

private:
    void row(float xl, float xr, float yc)
    {
        const int first = detail::truncToInt(xl);
        const int end = detail::truncToInt(xr);
        if (end > first)
            fill.fillSpan(first, detail::truncToInt(yc), end - first);
    }
};

// For fills with varyings: fill.fillSpan(x, y, count, V, dV), V at the first pixel centre
// and dV the change per pixel to the right.
template<class Fill>
class LerpRaster
{
public:
    using V = typename Fill::Varying;

    Fill fill {};

    void drawTriangle(Triangle t, V va, V vb, V vc)
    {
        Vertex *p = t.v;
        V v[3] = {va, vb, vc};
        if (p[0].y > p[1].y) {
            std::swap(p[0], p[1]);
            std::swap(v[0], v[1]);
        }
        if (p[0].y > p[2].y) {
            std::swap(p[0], p[2]);
            std::swap(v[0], v[2]);
        }
        if (p[1].y > p[2].y) {
            std::swap(p[1], p[2]);
            std::swap(v[1], v[2]);
        }
        const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;

        // A centre exactly at y0 is not taken; one exactly at y1 or y2 is.
        float yc = firstCentre(y0);
        const float ym = lastCentre(y1);
        const float ye = lastCentre(y2);

        const float dy01 = y1 - y0;
        const float dy02 = y2 - y0;
        const float dy12 = y2 - y1;
        const V d01 = dy01 != 0.0f ? (v[1] - v[0]) / dy01 : V {};
        const V d02 = dy02 != 0.0f ? (v[2] - v[0]) / dy02 : V {};
        const V d12 = dy12 != 0.0f ? (v[2] - v[1]) / dy12 : V {};

        if (ym >= yc) {
            const float s01 = (x1 - x0) / dy01;
            const float s02 = (x2 - x0) / dy02;
            const bool left02 = s01 > s02;
            const float sl = left02 ? s02 : s01;
            const float sr = left02 ? s01 : s02;
            const V dl = left02 ? d02 : d01;
            const V dr = left02 ? d01 : d02;

            // The horizontal gradient is measured once, on the part's last row.
            const float hy = ym - y0;
            const float w = (hy * sr + x0) - (hy * sl + x0);
            const V dV = w != 0.0f ? ((v[0] + dr * hy) - (v[0] + dl * hy)) / w : V {};

            const float dyc = yc - y0;
            float xl = x0 + dyc * sl;
            float xr = x0 + dyc * sr;
            V vl = v[0] + dl * dyc;
            for (; yc <= ym; yc += 1.0f, xl += sl, xr += sr, vl += dl)
                row(xl, xr, yc, vl, dV);
        }
        if (ye >= yc) {
            const float s12 = (x2 - x1) / dy12;
            const float s02 = (x2 - x0) / dy02;
            // Going up from vertex 2, the edge with the larger slope lies to the left.
            const bool left02 = s12 < s02;
            const float sl = left02 ? s02 : s12;
            const float sr = left02 ? s12 : s02;
            const V dl = left02 ? d02 : d12;
            const V dr = left02 ? d12 : d02;

            // Here the gradient is measured on the part's first row.
            const float m = y2 - yc;
            float xl = x2 - m * sl;
            float xr = x2 - m * sr;
            V vl = v[2] - dl * m;
            const V vr = v[2] - dr * m;
            const V dV = xr != xl ? (vr - vl) / (xr - xl) : V {};
            for (; yc <= ye; yc += 1.0f, xl += sl, xr += sr, vl += dl)
                row(xl, xr, yc, vl, dV);
        }
    }

private:
    static float firstCentre(float y)
    {
        const float f = std::floor(y);
        return (y - f < 0.5f) ? f + 0.5f : f + 1.5f;
    }
    static float lastCentre(float y)
    {
        const float f = std::floor(y);
        return (y - f < 0.5f) ? f - 0.5f : f + 0.5f;
    }

    void row(float xl, float xr, float yc, const V &vl, const V &dV)
    {
        const int first = detail::truncToInt(xl + 0.5f);
        const int last = detail::truncToInt(xr - 0.5f);
        if (last >= first) {
            const float offset = static_cast<float>(first) + 0.5f - xl;
            fill.fillSpan(first, detail::truncToInt(yc), last - first + 1, vl + dV * offset, dV);
        }
    }
};

} // namespace Quill

namespace strokev2 {

template<class V>
class IRasterizer
{
public:
    virtual ~IRasterizer() = default;
    virtual void drawTriangle(const Quill::Triangle &t, const V &va, const V &vb, const V &vc) = 0;
};

namespace detail {

template<class Fill>
using RasterBase = std::conditional_t<std::is_same_v<typename Fill::Varying, Quill::VaryingNoop>,
                                      Quill::MonoRaster<Fill>, Quill::LerpRaster<Fill>>;

} // namespace detail

// One fill behind the rasterizer interface. Fills declare `Varying`: VaryingNoop fills are
// walked by MonoRaster, the others by LerpRaster. The class is final, so a stroke context
// that holds a Rasterizer<Fill> directly calls it without a virtual dispatch.
template<class Fill>
class Rasterizer final : public IRasterizer<typename Fill::Varying>, public detail::RasterBase<Fill>
{
public:
    using V = typename Fill::Varying;

    void drawTriangle(const Quill::Triangle &t, const V &va, const V &vb, const V &vc) override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop>)
            Quill::MonoRaster<Fill>::drawTriangle(t);
        else
            Quill::LerpRaster<Fill>::drawTriangle(t, va, vb, vc);
    }
};

} // namespace strokev2
