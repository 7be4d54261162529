#pragma once

// The raster vectorization of one page: the raster strokes are rendered window by window
// into a 1024 x 1024 image, four times with four item filters, copied into sparse rasters of
// the page, evaluated into one colour raster and one blend mask, labelled into clusters,
// traced, and every cluster that has become complete is emitted as one filled path. Only
// the current window is ever expanded; what crosses a window edge travels in border arrays.

#include "scene/vectorizer/scenevectorizer.h"

#include <QRectF>

#include <cstdint>

namespace scene::vectorizer {

// The raster grid of one page. Raster pixel (X, Y) covers the page pixel
// (X - 64 + x0, Y - 64 + y0) in units of 1 / scale; the outermost 64 pixels are margin.
struct RasterGeometry
{
    std::int64_t scale = 1;
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    // The traced area, without the margin.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Set when the area was larger than the raster may be and was cut.
    bool cut = false;

    std::uint64_t rasterWidth() const { return static_cast<std::uint64_t>(width) + 128; }
    std::uint64_t rasterHeight() const { return static_cast<std::uint64_t>(height) + 128; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    // Whole raster pixels around area (page units), at most maxSide pixels on a side.
    static RasterGeometry around(const QRectF &area, std::int64_t scale, std::int64_t maxSide);
};

// The largest traced side in raster pixels: 64 windows with the margin.
inline constexpr std::int64_t kMaxTracedSide = 65536 - 128;

class RasterVectorizer
{
public:
    // Smoothing off keeps the outlines on the pixel grid (the tests compare them pixel for
    // pixel with the renderings).
    RasterVectorizer(SceneVectorizer &vectorizer, const Scene &scene,
                     const SceneVectorizer::SceneItems &items, bool smoothing = true);
    void run();

private:
    SceneVectorizer &m_vectorizer;
    const Scene &m_scene;
    const SceneVectorizer::SceneItems &m_items;
    bool m_smoothing;
};

} // namespace scene::vectorizer
