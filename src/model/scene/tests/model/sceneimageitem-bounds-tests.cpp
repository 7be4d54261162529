/*
 * Checks the conversion between an image's placement, a rect with a transform, and a textured quad
 * of four vertices and two triangles. toQuad writes the quad; fromQuad reads one back or refuses
 * it with an error text. The tests cover one known quad, a round trip through a rotated placement,
 * and a table of accepted and refused quads.
 */
#include "scene/model/sceneimageitem-bounds.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <cmath>
#include <string>

namespace {

// A vertex is given as x, y, u, v. Nothing is checked here, so tests can also build malformed
// quads.
ImageQuad quadOf(const std::vector<std::array<float, 4>> &vertices,
                 std::vector<std::uint32_t> indices)
{
    ImageQuad quad;
    for (const auto &v : vertices)
        quad.vertices.push_back({v[0], v[1], v[2], v[3]});
    quad.indices = std::move(indices);
    return quad;
}

// Folds both outcomes into one string, with std::string() for an accepted quad, so a table row
// needs a single comparison.
std::string refusal(const ImageQuad &quad)
{
    const auto result = ImageBounds::fromQuad(quad);
    return result ? std::string() : result.unwrap_error_as();
}

const std::vector<std::array<float, 4>> rectangle100x50
    = {{0, 0, 0, 0}, {100, 0, 1, 0}, {100, 50, 1, 1}, {0, 50, 0, 1}};

TEST(ImageBounds, QuadOfAPlacementAndBack)
{
    const ImageBounds bounds {QRectF(0, 0, 100, 50), QTransform()};
    const ImageQuad quad = ImageBounds::toQuad(bounds);
    const ImageQuad expected = quadOf(rectangle100x50, {0, 1, 2, 2, 3, 0});
    EXPECT_EQ(quad.vertices, expected.vertices);
    EXPECT_EQ(quad.indices, expected.indices);

    const auto read = ImageBounds::fromQuad(quad);
    ASSERT_TRUE(read) << read.unwrap_error_as();
    // Reading always yields the unit square around the origin, with size and place in the
    // transform: the corner (-0.5, -0.5) maps to (-50 + 50, -25 + 25) = (0, 0).
    EXPECT_EQ(read->rect, QRectF(-0.5, -0.5, 1, 1));
    EXPECT_EQ(read->transform, QTransform(100, 0, 0, 50, 50, 25));
}

TEST(ImageBounds, ReadPlacementGivesTheWrittenQuadBack)
{
    QTransform rotated;
    // Points are scaled first, then rotated, then moved. Uneven scaling after the rotation would
    // skew the corners away from right angles.
    rotated.translate(300, -40);
    rotated.rotate(30);
    rotated.scale(2, 0.5);
    const ImageBounds bounds {QRectF(-10, 5, 64, 48), rotated};
    const ImageQuad quad = ImageBounds::toQuad(bounds);
    const auto read = ImageBounds::fromQuad(quad);
    ASSERT_TRUE(read) << read.unwrap_error_as();
    // The read rect and transform differ in form from the written ones, so the quads are compared
    // instead.
    const ImageQuad again = ImageBounds::toQuad(read.unwrap_as());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(again.vertices[i].x, quad.vertices[i].x, 1e-3) << i;
        EXPECT_NEAR(again.vertices[i].y, quad.vertices[i].y, 1e-3) << i;
        EXPECT_EQ(again.vertices[i].u, quad.vertices[i].u) << i;
        EXPECT_EQ(again.vertices[i].v, quad.vertices[i].v) << i;
    }
}

TEST(ImageBounds, QuadChecks)
{
    // A side of length 100 leaning at 60 degrees, about (50, 86.6). It passes the check of
    // opposing sides and fails only the one for right angles.
    const float c60 = static_cast<float>(100 * std::cos(qDegreesToRadians(60.0)));
    const float s60 = static_cast<float>(100 * std::sin(qDegreesToRadians(60.0)));
    struct Row
    {
        const char *name;
        ImageQuad quad;
        std::string refusal;
    };
    // Texture coordinates may be off by 0.009 but not by 0.02. The overlapping triangles share the
    // side 0-1 instead of a diagonal, and the trapezoid's parallel sides measure 100 and 60.
    const std::vector<Row> rows = {
        {"split along the other diagonal", quadOf(rectangle100x50, {0, 1, 3, 1, 2, 3}), ""},
        {"triangles and corners in other orders", quadOf(rectangle100x50, {0, 2, 1, 3, 0, 2}), ""},
        {"texture coordinates within tolerance",
         quadOf({{0, 0, 0.005f, 0.004f},
                 {100, 0, 0.995f, 0},
                 {100, 50, 1, 1.009f},
                 {0, 50, 0.005f, 0.995f}},
                {0, 1, 2, 2, 3, 0}),
         ""},
        {"five vertices",
         quadOf({{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}},
                {0, 1, 2, 2, 3, 0}),
         "Expected 4 points and 2 triangles"},
        {"three indices", quadOf(rectangle100x50, {0, 1, 2}), "Expected 4 points and 2 triangles"},
        {"two top left corners",
         quadOf({{0, 0, 0, 0}, {100, 0, 0, 0}, {100, 50, 1, 1}, {0, 50, 0, 1}}, {0, 1, 2, 2, 3, 0}),
         "Points need to have text coordinates of (0, 0) (1, 0) (1, 1) and (0, 1)"},
        {"coordinate outside tolerance",
         quadOf({{0, 0, 0.02f, 0}, {100, 0, 1, 0}, {100, 50, 1, 1}, {0, 50, 0, 1}},
                {0, 1, 2, 2, 3, 0}),
         "Points need to have text coordinates of (0, 0) (1, 0) (1, 1) and (0, 1)"},
        {"overlapping triangles", quadOf(rectangle100x50, {0, 1, 2, 0, 1, 3}),
         "Provided triangles need to form a rectangle"},
        {"trapezoid",
         quadOf({{0, 0, 0, 0}, {100, 0, 1, 0}, {80, 50, 1, 1}, {20, 50, 0, 1}}, {0, 1, 2, 2, 3, 0}),
         "Opposing sides are not equal and parallel"},
        {"parallelogram with a 60 degree angle",
         quadOf({{0, 0, 0, 0}, {100, 0, 1, 0}, {100 + c60, s60, 1, 1}, {c60, s60, 0, 1}},
                {0, 1, 2, 2, 3, 0}),
         "The rectangle does not have right angles"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusal(row.quad), row.refusal);
    }
}

} // namespace
