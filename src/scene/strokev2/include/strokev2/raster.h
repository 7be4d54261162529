#pragma once

// Triangle scan conversion. A rasterizer finds the pixels whose centres lie in a triangle,
// row by row, and hands each row's run to its fill's fillSpan. Pixel (i, j) covers
// [i, i + 1) x [j, j + 1) with its centre at (i + 0.5, j + 0.5).
//
// The two traversals differ only where a vertex or an edge passes exactly through pixel
// centres. MonoRaster takes the centres c with y0 <= c < y2 and, in a row, left < centre <=
// right; LerpRaster takes y0 < c <= y2 and interpolates the fill's varyings as well. The walks
// are additions only.
//
// Triangles come in page pixels, which do not depend on the tile being drawn, and are never
// cut: a scissor says which target pixels may be written and where the page pixels lie in
// the target. Every pixel therefore gets the same decision and the same varyings whatever
// the tile, which is what lets a stroke drawn across tiles, or again into a segment of
// another origin, give the pixels it gave before.

#include "strokev2/varyings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The target pixels a triangle may colour, columns left to right - 1 and rows top to
// bottom - 1, and where page pixel (0, 0) lies in the target.
struct Scissor
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int offsetX = 0;
    int offsetY = 0;
};

namespace detail {

// Every kAnchor page rows and columns the walks restart from values computed directly, so
// that a walk beginning outside the scissor takes at most that many steps before it, and a
// pixel's values still do not depend on where the scissor lies.
constexpr int kAnchor = 1024;
constexpr int kIndexLimit = 1 << 30;

inline int anchorAtOrBefore(int i)
{
    return i & ~(kAnchor - 1);
}

inline bool isAnchor(int i)
{
    return (i & (kAnchor - 1)) == 0;
}

// floor(v) as an index, saturated far beyond any image; callers keep NaN away.
inline int floorIndex(float v)
{
    if (!(v > -static_cast<float>(kIndexLimit)))
        return -kIndexLimit;
    if (!(v < static_cast<float>(kIndexLimit)))
        return kIndexLimit;
    return static_cast<int>(std::floor(v));
}

inline int clampIndex(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, -kIndexLimit, kIndexLimit));
}

// The scissor in page pixels.
struct PageWindow
{
    int left, top, right, bottom;

    explicit PageWindow(const Scissor &s)
        : left(clampIndex(std::int64_t(s.left) - s.offsetX)),
          top(clampIndex(std::int64_t(s.top) - s.offsetY)),
          right(clampIndex(std::int64_t(s.right) - s.offsetX)),
          bottom(clampIndex(std::int64_t(s.bottom) - s.offsetY))
    { }

    bool misses(const Vertex *p) const
    {
        const float minX = std::min({p[0].x, p[1].x, p[2].x});
        const float maxX = std::max({p[0].x, p[1].x, p[2].x});
        const float minY = std::min({p[0].y, p[1].y, p[2].y});
        const float maxY = std::max({p[0].y, p[1].y, p[2].y});
        return maxX < static_cast<float>(left) || minX > static_cast<float>(right)
            || maxY < static_cast<float>(top) || minY > static_cast<float>(bottom);
    }
};

// Walks the rows first to last of one part of a triangle inside the window. `at(j)` puts the
// edge state of row j, computed directly, `step()` moves it on by one row, `row(j)` uses it.
template<class At, class Step, class Row>
void walkRows(int first, int last, const PageWindow &window, At &&at, Step &&step, Row &&row)
{
    const int start = std::max(first, window.top);
    const int end = std::min(last, window.bottom - 1);
    if (start > end)
        return;
    int j = std::max(first, anchorAtOrBefore(start));
    at(j);
    for (;;) {
        if (j >= start)
            row(j);
        if (j == end)
            return;
        ++j;
        if (isAnchor(j))
            at(j);
        else
            step();
    }
}

template<class V>
void sortByY(Vertex *p, V *v)
{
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
}

} // namespace detail

// For fills without varyings: fill.fillSpan(x, y, count), in target pixels.
template<class Fill>
class MonoRaster
{
public:
    Fill fill {};

    void drawTriangle(Triangle t, const Scissor &scissor)
    {
        Vertex *p = t.v;
        VaryingNoop unused[3];
        detail::sortByY(p, unused);
        const detail::PageWindow window(scissor);
        if (window.misses(p))
            return;
        const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
        float xl = 0.0f, xr = 0.0f, sl = 0.0f, sr = 0.0f;
        auto step = [&] {
            xl += sl;
            xr += sr;
        };
        auto row = [&](int j) { span(xl, xr, j, window, scissor); };

        if (y0 != y1) {
            const float s01 = (x1 - x0) / (y1 - y0);
            const float s02 = (x2 - x0) / (y2 - y0);
            sl = s01 <= s02 ? s01 : s02;
            sr = s01 <= s02 ? s02 : s01;
            auto at = [&](int j) {
                const float dyc = centre(j) - y0;
                xl = x0 + dyc * sl + 0.5f;
                xr = x0 + dyc * sr + 0.5f;
            };
            detail::walkRows(firstRow(y0), lastRowBefore(y1), window, at, step, row);
        }
        if (y1 != y2) {
            const float s12 = (x2 - x1) / (y2 - y1);
            const float s02 = (x2 - x0) / (y2 - y0);
            // Which edge is left is decided on the part's first row.
            const int first = firstRow(y1);
            const float m = y2 - centre(first);
            const bool left12 = x2 - m * s12 + 0.5f <= x2 - m * s02 + 0.5f;
            sl = left12 ? s12 : s02;
            sr = left12 ? s02 : s12;
            auto at = [&](int j) {
                const float mj = y2 - centre(j);
                xl = x2 - mj * sl + 0.5f;
                xr = x2 - mj * sr + 0.5f;
            };
            detail::walkRows(first, lastRowBefore(y2), window, at, step, row);
        }
    }

private:
    static float centre(int j) { return static_cast<float>(j) + 0.5f; }
    // The first centre at or below y: a centre exactly at y0 is taken.
    static int firstRow(float y)
    {
        const float f = std::floor(y);
        return detail::floorIndex(f) + (y - f <= 0.5f ? 0 : 1);
    }
    // The last centre strictly above y.
    static int lastRowBefore(float y)
    {
        const float f = std::floor(y);
        return detail::floorIndex(f) - (y - f > 0.5f ? 0 : 1);
    }

    void span(float xl, float xr, int j, const detail::PageWindow &window, const Scissor &s)
    {
        if (std::isnan(xl) || std::isnan(xr))
            return;
        const int first = std::max(detail::floorIndex(xl), window.left);
        const int end = std::min(detail::floorIndex(xr), window.right);
        if (end > first)
            fill.fillSpan(first + s.offsetX, j + s.offsetY, end - first);
    }
};

// For fills with varyings: fill.fillSpan(x, y, count, V, dV) in target pixels, V at the first
// pixel centre and dV the change per pixel to the right. A span that meets a page column
// that is a multiple of the anchor distance is handed over in two parts, the second starting
// from its value computed there.
template<class Fill>
class LerpRaster
{
public:
    using V = typename Fill::Varying;

    Fill fill {};

    void drawTriangle(Triangle t, V va, V vb, V vc, const Scissor &scissor)
    {
        Vertex *p = t.v;
        V v[3] = {va, vb, vc};
        detail::sortByY(p, v);
        const detail::PageWindow window(scissor);
        if (window.misses(p))
            return;
        const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;

        // A centre exactly at y0 is not taken; one exactly at y1 or y2 is.
        const int first = firstRow(y0);
        const int topLast = lastRow(y1);
        const int last = lastRow(y2);

        const float dy01 = y1 - y0;
        const float dy02 = y2 - y0;
        const float dy12 = y2 - y1;
        const V d01 = dy01 != 0.0f ? (v[1] - v[0]) / dy01 : V {};
        const V d02 = dy02 != 0.0f ? (v[2] - v[0]) / dy02 : V {};
        const V d12 = dy12 != 0.0f ? (v[2] - v[1]) / dy12 : V {};

        float xl = 0.0f, xr = 0.0f, sl = 0.0f, sr = 0.0f;
        V vl {}, dl {}, dV {};
        auto step = [&] {
            xl += sl;
            xr += sr;
            vl += dl;
        };
        auto row = [&](int j) { span(xl, xr, j, vl, dV, window, scissor); };

        if (topLast >= first) {
            const float s01 = (x1 - x0) / dy01;
            const float s02 = (x2 - x0) / dy02;
            const bool left02 = s01 > s02;
            sl = left02 ? s02 : s01;
            sr = left02 ? s01 : s02;
            dl = left02 ? d02 : d01;
            const V dr = left02 ? d01 : d02;

            // The horizontal gradient is measured once, on the part's last row.
            const float hy = centre(topLast) - y0;
            const float w = (hy * sr + x0) - (hy * sl + x0);
            dV = w != 0.0f ? ((v[0] + dr * hy) - (v[0] + dl * hy)) / w : V {};

            auto at = [&](int j) {
                const float dyc = centre(j) - y0;
                xl = x0 + dyc * sl;
                xr = x0 + dyc * sr;
                vl = v[0] + dl * dyc;
            };
            detail::walkRows(first, topLast, window, at, step, row);
        }
        const int bottomFirst = std::max(first, topLast + 1);
        if (last >= bottomFirst) {
            const float s12 = (x2 - x1) / dy12;
            const float s02 = (x2 - x0) / dy02;
            // Going up from vertex 2, the edge with the larger slope lies to the left.
            const bool left02 = s12 < s02;
            sl = left02 ? s02 : s12;
            sr = left02 ? s12 : s02;
            dl = left02 ? d02 : d12;
            const V dr = left02 ? d12 : d02;

            // Here the gradient is measured on the part's first row.
            const float m = y2 - centre(bottomFirst);
            const float xl0 = x2 - m * sl;
            const float xr0 = x2 - m * sr;
            const V vl0 = v[2] - dl * m;
            const V vr0 = v[2] - dr * m;
            dV = xr0 != xl0 ? (vr0 - vl0) / (xr0 - xl0) : V {};

            auto at = [&](int j) {
                const float mj = y2 - centre(j);
                xl = x2 - mj * sl;
                xr = x2 - mj * sr;
                vl = v[2] - dl * mj;
            };
            detail::walkRows(bottomFirst, last, window, at, step, row);
        }
    }

private:
    static float centre(int j) { return static_cast<float>(j) + 0.5f; }
    // The first centre strictly below y.
    static int firstRow(float y)
    {
        const float f = std::floor(y);
        return detail::floorIndex(f) + (y - f < 0.5f ? 0 : 1);
    }
    // The last centre at or above y.
    static int lastRow(float y)
    {
        const float f = std::floor(y);
        return detail::floorIndex(f) - (y - f < 0.5f ? 1 : 0);
    }

    void span(float xl, float xr, int j, const V &vl, const V &dV, const detail::PageWindow &window,
              const Scissor &s)
    {
        if (std::isnan(xl) || std::isnan(xr))
            return;
        // The columns whose centres the run covers; none when it ends before the first.
        const int first = detail::floorIndex(xl + 0.5f);
        const int last = detail::floorIndex(xr - 0.5f);
        const int lo = std::max(first, window.left);
        const int hi = std::min(last, window.right - 1);
        if (lo > hi)
            return;
        auto valueAt = [&](int c) { return vl + dV * (static_cast<float>(c) + 0.5f - xl); };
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

} // namespace Quill

namespace strokev2 {

template<class V>
class IRasterizer
{
public:
    virtual ~IRasterizer() = default;
    virtual void drawTriangle(const Quill::Triangle &t, const V &va, const V &vb, const V &vc,
                              const Quill::Scissor &scissor)
        = 0;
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

    void drawTriangle(const Quill::Triangle &t, const V &va, const V &vb, const V &vc,
                      const Quill::Scissor &scissor) override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop>)
            Quill::MonoRaster<Fill>::drawTriangle(t, scissor);
        else
            Quill::LerpRaster<Fill>::drawTriangle(t, va, vb, vc, scissor);
    }
};

} // namespace strokev2
