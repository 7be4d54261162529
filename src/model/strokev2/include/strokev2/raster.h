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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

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

// Two triangles with an edge in common, as a stroke makes them for each segment, join and
// cap step: (p[0], p[1], p[2]) and (p[2], p[1], p[3]), each with the varyings of its corners.
struct TrianglePair
{
    Vertex p[4];

    Triangle first() const { return {{p[0], p[1], p[2]}}; }
    Triangle second() const { return {{p[2], p[1], p[3]}}; }
};

namespace detail {

constexpr int kIndexLimit = 1 << 30;

inline int clampIndex(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, -kIndexLimit, kIndexLimit));
}

} // namespace detail

// The pixels a triangle may colour, in page pixels: columns left to right - 1 and rows top
// to bottom - 1; and where page pixel (0, 0) lies in the target.
struct Scissor
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int offsetX = 0;
    int offsetY = 0;

    // The target pixels left to right - 1 and top to bottom - 1.
    static Scissor ofTarget(int left, int top, int right, int bottom, int offsetX, int offsetY)
    {
        using detail::clampIndex;
        return {clampIndex(std::int64_t(left) - offsetX),
                clampIndex(std::int64_t(top) - offsetY),
                clampIndex(std::int64_t(right) - offsetX),
                clampIndex(std::int64_t(bottom) - offsetY),
                offsetX,
                offsetY};
    }

    // Where a triangle sorted by y lies: outside, so that nothing is drawn; well inside,
    // with a pixel to spare, so that its rows and columns need no clamping; or across.
    enum Overlap { Outside, Inside, Across };
    [[gnu::always_inline]] Overlap overlap(const Vertex *p) const
    {
        const float minX = std::min(p[0].x, std::min(p[1].x, p[2].x));
        const float maxX = std::max(p[0].x, std::max(p[1].x, p[2].x));
        return overlap(minX, maxX, p[0].y, p[2].y);
    }
    // Where the four corners of a pair lie: what lies outside or inside holds for each of
    // its triangles.
    [[gnu::always_inline]] Overlap overlap(const TrianglePair &pair) const
    {
        const Vertex *p = pair.p;
        const float minX = std::min(std::min(p[0].x, p[1].x), std::min(p[2].x, p[3].x));
        const float maxX = std::max(std::max(p[0].x, p[1].x), std::max(p[2].x, p[3].x));
        const float minY = std::min(std::min(p[0].y, p[1].y), std::min(p[2].y, p[3].y));
        const float maxY = std::max(std::max(p[0].y, p[1].y), std::max(p[2].y, p[3].y));
        return overlap(minX, maxX, minY, maxY);
    }
    // Anything within x in [minX, maxX] and y in [minY, maxY].
    [[gnu::always_inline]] Overlap overlap(float minX, float maxX, float minY, float maxY) const
    {
        const float l = static_cast<float>(left), r = static_cast<float>(right);
        const float t = static_cast<float>(top), b = static_cast<float>(bottom);
        if (maxX < l || minX > r || maxY < t || minY > b)
            return Outside;
        if (minX >= l + 1.0f && maxX <= r - 1.0f && minY >= t + 1.0f && maxY <= b - 1.0f)
            return Inside;
        return Across;
    }
};

namespace detail {

// Every kAnchor page rows and columns the walks restart from values computed directly, so
// that a walk beginning outside the scissor takes at most that many steps before it, and a
// pixel's values still do not depend on where the scissor lies.
constexpr int kAnchor = 1024;

[[gnu::always_inline]] inline int anchorAtOrBefore(int i)
{
    return i & ~(kAnchor - 1);
}

[[gnu::always_inline]] inline bool isAnchor(int i)
{
    return (i & (kAnchor - 1)) == 0;
}

// floor(v) as an index, saturated far beyond any image; callers keep NaN away. Truncation
// and a correction rather than std::floor, which without SSE4.1 is a call per row.
template<bool Saturate = true>
[[gnu::always_inline]] inline int floorIndex(float v)
{
    if constexpr (Saturate) {
        constexpr float limit = static_cast<float>(kIndexLimit);
        v = v < -limit ? -limit : v;
        v = v > limit ? limit : v;
    }
    const int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}

// floorIndex of both values at once, as a run needs for its two ends: one packed conversion
// each way instead of two, and the same saturation, so the same indices to the bit (a NaN
// lane stays NaN through the clamp and converts as a scalar conversion does).
template<bool Saturate = true>
[[gnu::always_inline]] inline void floorIndices(float a, float b, int &fa, int &fb)
{
#if defined(__SSE2__)
    __m128 v = _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
    if constexpr (Saturate) {
        constexpr float limit = static_cast<float>(kIndexLimit);
        // (x > y ? x : y) and (x < y ? x : y) with the limit first: NaN is kept.
        v = _mm_max_ps(_mm_set1_ps(-limit), v);
        v = _mm_min_ps(_mm_set1_ps(limit), v);
    }
    const __m128i i = _mm_cvttps_epi32(v);
    // The lanes where truncation went up: -1 there.
    const __m128i up = _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(i)));
    const __m128i f = _mm_add_epi32(i, up);
    fa = _mm_cvtsi128_si32(f);
    fb = _mm_cvtsi128_si32(_mm_shuffle_epi32(f, 1));
#else
    fa = floorIndex<Saturate>(a);
    fb = floorIndex<Saturate>(b);
#endif
}

// For the three vertices of a triangle at once, the first row whose centre lies below y:
// at or below y with CentreAtYTaken (j + (y - j <= 0.5 ? 0 : 1) for j = floorIndex(y)),
// strictly below otherwise (< instead of <=). The row before is the last centre above y, or
// at or above it: what the walks call each part's last row.
template<bool Saturate, bool CentreAtYTaken>
[[gnu::always_inline]] inline void firstRows(float y0, float y1, float y2, int &r0, int &r1,
                                             int &r2)
{
#if defined(__SSE2__)
    const __m128 y = _mm_setr_ps(y0, y1, y2, 0.0f);
    __m128 v = y;
    if constexpr (Saturate) {
        constexpr float limit = static_cast<float>(kIndexLimit);
        v = _mm_max_ps(_mm_set1_ps(-limit), v);
        v = _mm_min_ps(_mm_set1_ps(limit), v);
    }
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128i j = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(t))));
    // From y itself, not its clamped value: beyond the limit the row is the one after.
    const __m128 d = _mm_sub_ps(y, _mm_cvtepi32_ps(j));
    const __m128 half = _mm_set1_ps(0.5f);
    // -1 in the lanes whose row is j itself.
    const __m128i same
        = _mm_castps_si128(CentreAtYTaken ? _mm_cmple_ps(d, half) : _mm_cmplt_ps(d, half));
    const __m128i r = _mm_add_epi32(_mm_add_epi32(j, _mm_set1_epi32(1)), same);
    r0 = _mm_cvtsi128_si32(r);
    r1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(r, 1));
    r2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(r, 2));
#else
    auto row = [](float y) {
        const int j = floorIndex<Saturate>(y);
        const float d = y - static_cast<float>(j);
        return j + ((CentreAtYTaken ? d <= 0.5f : d < 0.5f) ? 0 : 1);
    };
    r0 = row(y0);
    r1 = row(y1);
    r2 = row(y2);
#endif
}

// firstRows<true, true> of four values at once, into r[0] to r[3].
[[gnu::always_inline]] inline void firstRows4(float y0, float y1, float y2, float y3, int *r)
{
#if defined(__SSE2__)
    const __m128 y = _mm_setr_ps(y0, y1, y2, y3);
    constexpr float limit = static_cast<float>(kIndexLimit);
    __m128 v = _mm_max_ps(_mm_set1_ps(-limit), y);
    v = _mm_min_ps(_mm_set1_ps(limit), v);
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128i j = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(t))));
    const __m128 d = _mm_sub_ps(y, _mm_cvtepi32_ps(j));
    const __m128i same = _mm_castps_si128(_mm_cmple_ps(d, _mm_set1_ps(0.5f)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(r),
                     _mm_add_epi32(_mm_add_epi32(j, _mm_set1_epi32(1)), same));
#else
    int unused = 0;
    firstRows<true, true>(y0, y1, y2, r[0], r[1], r[2]);
    firstRows<true, true>(y3, y3, y3, r[3], unused, unused);
#endif
}

template<class V>
[[gnu::always_inline]] inline void sortByY(Vertex *p, V *v)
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

namespace strokev2 {

template<class V>
class IRasterizer
{
public:
    virtual ~IRasterizer() = default;
    virtual void drawTriangle(const Quill::Triangle &t, const V &va, const V &vb, const V &vc,
                              const Quill::Scissor &scissor)
        = 0;
    // The pair's first triangle, then its second; every corner finite.
    virtual void drawPair(const Quill::TrianglePair &pair, const V (&v)[4],
                          const Quill::Scissor &scissor)
    {
        drawTriangle(pair.first(), v[0], v[1], v[2], scissor);
        drawTriangle(pair.second(), v[2], v[1], v[3], scissor);
    }
    // Whether the fill gives a pixel that several pieces of a stroke cover what one gives, so
    // that the stroke may be gathered into one outline and filled once.
    virtual bool fillsOutlines() const { return false; }
    virtual void fillOutline(const Quill::Outline &, const Quill::Scissor &) { }
};

// Fills that declare kFillsUnion: what one covering gives a pixel, many give.
template<class Fill>
concept UnionFill = Fill::kFillsUnion;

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

    void drawPair(const Quill::TrianglePair &pair, const V (&v)[4],
                  const Quill::Scissor &scissor) override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop>)
            Quill::MonoRaster<Fill>::drawPair(pair, scissor);
        else
            Quill::LerpRaster<Fill>::drawPair(pair, v, scissor);
    }

    bool fillsOutlines() const override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop>)
            return UnionFill<Fill>;
        else
            return false;
    }

    void fillOutline(const Quill::Outline &outline, const Quill::Scissor &scissor) override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop> && UnionFill<Fill>)
            Quill::MonoRaster<Fill>::fillOutline(outline, scissor);
    }
};

} // namespace strokev2
