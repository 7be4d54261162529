/*
 * Converts an image's placement between a rectangle with a transform and four textured vertices
 * joined into two triangles. toQuad() maps the corners straight through the transform. fromQuad()
 * first proves that the vertices form a rectangle and then builds a transform for it, always over
 * the unit square. A round trip thus keeps the place on the page, up to float precision, but not
 * the original rect and transform.
 */
#include "scene/model/sceneimageitem-bounds.h"

#include <QPointF>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Serves three measures: a texture coordinate may be off by 0.01, the cosine between two sides may
// reach 0.01, and a squared length may reach 0.01, which is a gap of 0.1 units.
constexpr float quadTolerance = 0.01f;
constexpr float unitLengthTolerance = 0.00001f;

struct QuadVector
{
    float x = 0;
    float y = 0;

    QuadVector operator-(QuadVector other) const { return {x - other.x, y - other.y}; }
    QuadVector operator+(QuadVector other) const { return {x + other.x, y + other.y}; }
    float lengthSquared() const { return x * x + y * y; }

    // A vector of nearly unit length is taken as it is, one of nearly no length as zero.
    QuadVector normalized() const
    {
        const float length = std::sqrt(lengthSquared());
        if (std::fabs(length - 1.0f) <= unitLengthTolerance)
            return *this;
        if (length <= unitLengthTolerance)
            return {};
        return {x / length, y / length};
    }
};

QuadVector quadPosition(const ImageVertex &vertex)
{
    return {vertex.x, vertex.y};
}

bool nearTexCoord(float value, float target)
{
    return std::fabs(value - target) <= quadTolerance;
}

using QuadTriangle = std::array<std::uint32_t, 3>;

// Sorted indices compare equal whatever vertex a triangle starts with and whichever way it winds:
// 2, 3, 0 becomes 0, 2, 3.
QuadTriangle sortedTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    QuadTriangle triangle {a, b, c};
    std::sort(triangle.begin(), triangle.end());
    return triangle;
}

} // namespace

// The corners run around the rectangle from the top left, and the texture table must keep the same
// order. A rect of 10 by 20 at the origin with the identity gives (0, 0), (10, 0), (10, 20) and
// (0, 20).
ImageQuad ImageBounds::toQuad(const ImageBounds &bounds)
{
    const QRectF &rect = bounds.rect;
    const QPointF corners[4]
        = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    constexpr float texture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ImageQuad quad;
    quad.vertices.reserve(4);
    for (int i = 0; i < 4; ++i) {
        const QPointF mapped = bounds.transform.map(corners[i]);
        quad.vertices.push_back({static_cast<float>(mapped.x()), static_cast<float>(mapped.y()),
                                 texture[i][0], texture[i][1]});
    }
    // Both triangles share the diagonal from the top left to the bottom right corner.
    quad.indices = {0, 1, 2, 2, 3, 0};
    return quad;
}

// The checks build on each other: counts, texture coordinates, triangles, parallel sides, right
// angles. The first that fails decides the error text.
pestd::expected<ImageBounds, std::string> ImageBounds::fromQuad(const ImageQuad &quad)
{
    if (quad.vertices.size() != 4 || quad.indices.size() != 6)
        return pestd::make_unexpected(std::string("Expected 4 points and 2 triangles"));

    enum Corner { TopLeft, TopRight, BottomRight, BottomLeft };
    // Texture coordinates tell which vertex is which corner, so the vertices may come in any
    // order.
    std::array<int, 4> corner {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        const float u = quad.vertices[i].u;
        const float v = quad.vertices[i].v;
        if (nearTexCoord(u, 0) && nearTexCoord(v, 0))
            corner[TopLeft] = i;
        else if (nearTexCoord(u, 1) && nearTexCoord(v, 1))
            corner[BottomRight] = i;
        else if (nearTexCoord(u, 0) && nearTexCoord(v, 1))
            corner[BottomLeft] = i;
        else if (nearTexCoord(u, 1) && nearTexCoord(v, 0))
            corner[TopRight] = i;
    }
    // Four vertices must fill four places, so two vertices with the same texture coordinates leave
    // a -1 behind and are refused here. Past this point the casts to unsigned cannot meet a
    // negative index.
    if (std::find(corner.begin(), corner.end(), -1) != corner.end())
        return pestd::make_unexpected(
            std::string("Points need to have text coordinates of (0, 0) (1, 0) (1, 1) and (0, 1)"));

    const auto tl = static_cast<std::uint32_t>(corner[TopLeft]);
    const auto tr = static_cast<std::uint32_t>(corner[TopRight]);
    const auto br = static_cast<std::uint32_t>(corner[BottomRight]);
    const auto bl = static_cast<std::uint32_t>(corner[BottomLeft]);
    const auto &ix = quad.indices;
    const QuadTriangle first = sortedTriangle(ix[0], ix[1], ix[2]);
    const QuadTriangle second = sortedTriangle(ix[3], ix[4], ix[5]);
    // Either diagonal splits the rectangle, the triangles in either order.
    const QuadTriangle a = sortedTriangle(tl, tr, br);
    const QuadTriangle b = sortedTriangle(tl, br, bl);
    const QuadTriangle c = sortedTriangle(tl, tr, bl);
    const QuadTriangle d = sortedTriangle(tr, br, bl);
    const bool split = (first == a && second == b) || (first == b && second == a)
        || (first == c && second == d) || (first == d && second == c);
    if (!split)
        return pestd::make_unexpected(std::string("Provided triangles need to form a rectangle"));

    const QuadVector topLeft = quadPosition(quad.vertices[tl]);
    const QuadVector topRight = quadPosition(quad.vertices[tr]);
    const QuadVector bottomRight = quadPosition(quad.vertices[br]);
    const QuadVector bottomLeft = quadPosition(quad.vertices[bl]);
    const QuadVector top = topRight - topLeft;
    const QuadVector right = bottomRight - topRight;
    // In a parallelogram the top side and the reversed bottom side cancel out. For the 10 by 20
    // example that is (10, 0) + (-10, 0) = (0, 0).
    if ((top + (bottomLeft - bottomRight)).lengthSquared() > quadTolerance)
        return pestd::make_unexpected(std::string("Opposing sides are not equal and parallel"));
    // With unit vectors the dot product is the cosine of the angle, so the tolerance does not
    // depend on the image's size. A side of nearly no length becomes zero and counts as
    // perpendicular.
    const QuadVector topDirection = top.normalized();
    const QuadVector rightDirection = right.normalized();
    if (std::fabs(topDirection.x * rightDirection.x + topDirection.y * rightDirection.y)
        > quadTolerance)
        return pestd::make_unexpected(std::string("The rectangle does not have right angles"));

    // The unit square centred at the origin: (-0.5, -0.5) lands on the top left corner and
    // (0.5, 0.5) on the bottom right one.
    ImageBounds bounds;
    bounds.rect = QRectF(-0.5, -0.5, 1, 1);
    // The sides become the transform's axes and the middle of the diagonal its offset. With
    // corners (0, 0), (10, 0) and (10, 20) the axes are (10, 0) and (0, 20) and the offset is (5,
    // 10), so (-0.5, -0.5) maps to (-5 + 5, -10 + 10) = (0, 0).
    bounds.transform
        = QTransform(top.x, top.y, right.x, right.y, (topLeft.x + bottomRight.x) * 0.5f,
                     (topLeft.y + bottomRight.y) * 0.5f);
    return bounds;
}
