#pragma once

// The drawing target of one stroke renderer, read by every rasterizer, pipeline and stroke
// context it owns. The renderer builds it once; the bits and strides stay valid for the
// renderer's life, which is why a changed or reallocated image needs a new renderer.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QTransform>

#include <cstdint>

struct StrokeTarget
{
    // Square root of |det(transform)|.
    float scale = 0.0f;
    // Line coordinates to image pixels.
    QTransform transform;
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
};

// Points a fill at the target's pixels in the fill's own pixel type, stride in pixels.
template<class Fill>
void bindTargetPixels(Fill &fill, const StrokeTarget &target)
{
    if constexpr (sizeof(*fill.pixels) == 2) {
        fill.pixels = target.pixels16();
        fill.stride = target.stride16();
    } else {
        fill.pixels = target.pixels32();
        fill.stride = target.stride32();
    }
}
