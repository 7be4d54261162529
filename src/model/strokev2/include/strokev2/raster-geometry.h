#pragma once

// The pieces a stroke is drawn from, in page pixels (pixel (i, j) covers [i, i + 1) x
// [j, j + 1) with its centre at (i + 0.5, j + 0.5)), and the scissor that says which target
// pixels they may colour. Triangles are never cut: every pixel gets the same decision whatever
// the tile, which is what lets a stroke drawn across tiles give the pixels it gave before.

#include <algorithm>
#include <cstdint>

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

} // namespace Quill
