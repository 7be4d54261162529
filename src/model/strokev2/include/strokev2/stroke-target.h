#pragma once

// The drawing target of one stroke renderer, read by every rasterizer, pipeline and stroke
// context it owns. The renderer builds it once; the bits and strides stay valid for the
// renderer's life, which is why a changed or reallocated image needs a new renderer.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>

struct StrokeTarget
{
    // Square root of |det(transform)|.
    float scale = 0.0f;
    // Line coordinates to image pixels.
    QTransform transform;
    // The same without the whole pixels of its translation, which pageOffset holds: strokes
    // are computed in these page pixels, alike for every tile of a page, and put into the
    // image by whole pixels only when pixels are written.
    QTransform pageTransform;
    // The image pixel of page pixel (0, 0); fixed when the renderer is made.
    QPoint pageOffset;
    // The caller's clip intersected with the image rectangle.
    QRect clipRect;
    // Empty when the clip is the rectangle alone.
    QRegion clipRegion;
    bool antialiasing = false;
    // Dithered composition of the shading marker on 32-bit targets.
    bool shadingDither = true;
    bool eraserMarking = false;
    // Not owned.
    QImage *image = nullptr;
    // Taken after the image was detached.
    std::uint8_t *bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t bytesPerLine = 0;

    // The fills count strides in pixels.
    unsigned short *pixels16() const { return reinterpret_cast<unsigned short *>(bits); }
    unsigned int *pixels32() const { return reinterpret_cast<unsigned int *>(bits); }
    std::int64_t stride16() const { return bytesPerLine / 2; }
    std::int64_t stride32() const { return bytesPerLine / 4; }

    // Takes the whole pixels of the translation as the page offset, for the first transform.
    void placePage(const QTransform &first)
    {
        pageOffset = QPoint(
            static_cast<int>(std::clamp(std::round(first.dx()), -kOffsetLimit, kOffsetLimit)),
            static_cast<int>(std::clamp(std::round(first.dy()), -kOffsetLimit, kOffsetLimit)));
        setTransform(first);
    }
    void setTransform(const QTransform &t)
    {
        transform = t;
        // Grid positions computed in floating point miss whole pixels by rounding; such a
        // miss must not tell one tile from another.
        auto page = [](double v, int offset) {
            const double whole = std::round(v);
            return (std::fabs(v - whole) < 1e-6 ? whole : v) - offset;
        };
        pageTransform
            = QTransform(t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(),
                         page(t.dx(), pageOffset.x()), page(t.dy(), pageOffset.y()), t.m33());
    }

private:
    static constexpr double kOffsetLimit = 1 << 30;
};

// Fills whose patterns are tied to the page learn where its pixel (0, 0) lies in the image.
template<class Fill>
void bindPageOffset(Fill &fill, const StrokeTarget &target)
{
    if constexpr (requires { fill.offsetX; }) {
        fill.offsetX = target.pageOffset.x();
        fill.offsetY = target.pageOffset.y();
    }
}

// Points a fill at the target's pixels in the fill's own pixel type, stride in pixels.
template<class Fill>
void bindTargetPixels(Fill &fill, const StrokeTarget &target)
{
    bindPageOffset(fill, target);
    if constexpr (sizeof(*fill.pixels) == 2) {
        fill.pixels = target.pixels16();
        fill.stride = target.stride16();
    } else {
        fill.pixels = target.pixels32();
        fill.stride = target.stride32();
    }
}
