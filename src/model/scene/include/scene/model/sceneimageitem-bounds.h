#pragma once

// The placement of a picture on a page, and the textured quad the page file stores it as.
// A placement is a rectangle in item coordinates and the transform that puts it on the
// page; the stored form is its four corners in page coordinates with their texture
// coordinates and the two triangles that split it. Reading the quad back always gives the
// unit rectangle centred at the origin, with size, rotation and position in the transform.

#include "pestd/expected.h"

#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <string>
#include <vector>

struct ImageVertex
{
    // Page coordinates of the corner.
    float x = 0;
    float y = 0;
    // Texture coordinates: (0, 0) top left to (1, 1) bottom right.
    float u = 0;
    float v = 0;

    friend bool operator==(const ImageVertex &, const ImageVertex &) = default;
};

struct ImageQuad
{
    std::vector<ImageVertex> vertices;
    std::vector<std::uint32_t> indices;
};

struct ImageBounds
{
    QRectF rect;
    QTransform transform;

    // Top left, top right, bottom right, bottom left, mapped in double precision and kept
    // as floats; the triangles (0, 1, 2) and (2, 3, 0).
    static ImageQuad toQuad(const ImageBounds &bounds);
    // Refuses, with the reason, a quad that is not four corners of a rectangle split along
    // a diagonal.
    static pestd::expected<ImageBounds, std::string> fromQuad(const ImageQuad &quad);
};
