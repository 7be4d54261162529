#pragma once

// The fills that give the second-generation tools their look. The textured ones compare a
// value noise with a threshold per pixel, so ink is written whole or not at all (the
// antialiased ballpoint excepted). Varyings come from the stroke context's generator:
// v[0] length along the stroke, v[1] signed distance from the centre line, and for the 4D
// fills v[2] the threshold and v[3] the half width, all scaled by the pipeline.

#include "strokev2/noise.h"
#include "strokev2/pixel-format.h"
#include "strokev2/solid-fills.h"
#include "strokev2/sparse-buffer.h"
#include "strokev2/varyings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace strokev2 {

// Ink where the noise is below the threshold: an opaque colour stored, a translucent one
// blended over each pixel once per stroke (the stroke mask remembers which).
template<typename P>
struct FillBallpoint
{
    using Varying = Quill::Varying2D;

    P *pixels = nullptr;
    std::int64_t stride = 0;
    qzgfx::pixie::argb32pm_t colour = 0;
    std::uint32_t threshold = 0;
    float noiseScaleAcross = 1.0f;
    CoverageBuffer *mask = nullptr;

    void fillSpan(int x, int y, int count, Varying v, const Varying &dv)
    {
        if (qzgfx::pixie::alpha(colour) != 255) {
            translucentSpan(x, y, count, v, dv);
            return;
        }
        P *row = pixels + y * stride + x;
        const P value = PixelFormat<P>::store(colour);
        // Firm, slow strokes reach a threshold that no noise does: then every pixel is ink.
        if (threshold > qzgfx::pixie::kValueNoiseMax) {
            std::fill_n(row, count, value);
            return;
        }
        const float across = noiseScaleAcross;
        int i = 0;
        // Four independent noise lookups per step; the varyings still advance one pixel at a
        // time, so each pixel sees exactly the value the single-pixel walk would give it.
        for (; i + 4 <= count; i += 4) {
            const Varying v1 = v + dv;
            const Varying v2 = v1 + dv;
            const Varying v3 = v2 + dv;
            const unsigned n0 = qzgfx::pixie::valueNoise(v[0], v[1] * across);
            const unsigned n1 = qzgfx::pixie::valueNoise(v1[0], v1[1] * across);
            const unsigned n2 = qzgfx::pixie::valueNoise(v2[0], v2[1] * across);
            const unsigned n3 = qzgfx::pixie::valueNoise(v3[0], v3[1] * across);
            if (n0 < threshold)
                row[i] = value;
            if (n1 < threshold)
                row[i + 1] = value;
            if (n2 < threshold)
                row[i + 2] = value;
            if (n3 < threshold)
                row[i + 3] = value;
            v = v3 + dv;
        }
        for (; i < count; ++i, v += dv) {
            if (qzgfx::pixie::valueNoise(v[0], v[1] * across) < threshold)
                row[i] = value;
        }
    }

private:
    void translucentSpan(int x, int y, int count, Varying v, const Varying &dv)
    {
        P *row = pixels + y * stride + x;
        for (int i = 0; i < count; ++i, v += dv) {
            if (qzgfx::pixie::valueNoise(v[0], v[1] * noiseScaleAcross) >= threshold)
                continue;
            blendOnce<qzgfx::pixie::blend_srcover>(*mask, row[i], static_cast<std::uint32_t>(x + i),
                                                   static_cast<std::uint32_t>(y), colour);
        }
    }
};

// Noise turned into an ink gap between two bounds, times the edge ramp, blended source-over
// once per stroke with the strongest coverage the stroke's triangles give the pixel, over the
// picture from before the stroke, as the antialiased solid fills do.
template<typename P>
struct FillBallpointAA
{
    using Varying = Quill::Varying2D;

    P *pixels = nullptr;
    std::int64_t stride = 0;
    qzgfx::pixie::argb32pm_t colour = 0;
    float upperBound = 0.0f;
    float lowerBound = 0.0f;
    float halfWidth = 0.0f;
    float noiseScaleAcross = 1.0f;
    CoverageBuffer *mask = nullptr;
    FramebufferLoader *strokeStart = nullptr;

    void fillSpan(int x, int y, int count, Varying v, const Varying &dv)
    {
        P *row = pixels + y * stride + x;
        const unsigned colourAlpha = qzgfx::pixie::alpha(colour);
        const auto py = static_cast<std::uint32_t>(y);
        for (int i = 0; i < count;) {
            const auto px = static_cast<std::uint32_t>(x + i);
            unsigned char *m = mask->cell(px, py);
            const int run = std::min<int>(count - i, CoverageBuffer::runInTile(px));
            for (int k = 0; k < run; ++k, ++i, v += dv) {
                const unsigned t = coverage(v);
                const unsigned u = qzgfx::pixie::div255(t * colourAlpha);
                if (u <= m[k])
                    continue;
                m[k] = static_cast<unsigned char>(u);
                if (colourAlpha == 255 && t == 255) {
                    row[i] = PixelFormat<P>::store(colour);
                    continue;
                }
                const qzgfx::pixie::argb32pm_t o = *strokeStart->cell(px + k, py);
                row[i] = PixelFormat<P>::store(qzgfx::pixie::blend_srcover_coverage(o, colour, t));
            }
        }
    }

private:
    unsigned coverage(const Varying &v) const
    {
        const float m
            = static_cast<float>(qzgfx::pixie::valueNoise(v[0], v[1] * noiseScaleAcross)) / 255.0f;
        float g;
        if (m < lowerBound)
            g = 0.0f;
        else if (m > upperBound)
            g = 1.0f;
        else
            g = (m - lowerBound) / (upperBound - lowerBound);
        const float k = edgeRamp(halfWidth, v[1], 0.75f);
        return coverageByte((1.0f - k) * (1.0f - g) * 255.0f);
    }
};

// Paper grain anchored to the page through the origin (three octaves of noise on the
// integer pixel position), plus a finer eighth that moves with the stroke; the threshold
// thins out from the middle of the half width towards the edge. An opaque colour is stored,
// a translucent one blended once per stroke.
template<typename P>
struct FillPencil
{
    using Varying = Quill::Varying4D;

    float grainPeriod = 1.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    P *pixels = nullptr;
    std::int64_t stride = 0;
    // The colour, and for a 16-bit image it packed to RGB565, as stored.
    qzgfx::pixie::argb32pm_t colour = 0xFF000000u;
    P value = 0;
    CoverageBuffer *mask = nullptr;

    void fillSpan(int x, int y, int count, Varying v, const Varying &dv)
    {
        P *row = pixels + y * stride + x;
        const float s = 1.0f / grainPeriod;
        const float s3 = 3.0f * s;
        const float s7 = 7.0f * s;
        const float sy = static_cast<float>(y) - originY;
        const bool opaque = qzgfx::pixie::alpha(colour) == 255;
        for (int i = 0; i < count; ++i, v += dv) {
            const float sx = static_cast<float>(x + i) - originX;
            const unsigned n1 = qzgfx::pixie::valueNoise(sx * s, sy * s);
            const unsigned n3 = qzgfx::pixie::valueNoise(sx * s3, sy * s3);
            const unsigned n7 = qzgfx::pixie::valueNoise(sx * s7, sy * s7);
            const unsigned grain = 7 * (n1 / 3 + 3 * n3 / 6 + n7 / 6) / 8;
            const unsigned noise = grain + qzgfx::pixie::valueNoise(v[0], v[1]) / 8;
            float th = v[2];
            const float omega = v[3];
            if (omega > 2.0f) {
                const float u = std::fabs(v[1]) / omega;
                if (u > 1.0f) {
                    th = 0.0f;
                } else if (!(u < 0.5f)) {
                    const float w = (u - 0.5f) * 2.0f;
                    th = th * (1.0f - (3.0f - 2.0f * w) * (w * w));
                }
            }
            if (!(th >= static_cast<float>(noise)))
                continue;
            if (opaque)
                row[i] = value;
            else
                blendOnce<qzgfx::pixie::blend_srcover>(*mask, row[i],
                                                       static_cast<std::uint32_t>(x + i),
                                                       static_cast<std::uint32_t>(y), colour);
        }
    }
};

namespace detail {

// Parity of v truncated toward zero; NaN and magnitudes past the int64 range read as even.
inline bool truncIsOdd(float v)
{
    if (!(std::fabs(v) < 9.2e18f))
        return false;
    return (static_cast<std::int64_t>(v) & 1) != 0;
}

} // namespace detail

// Marching ants: white on even, black on odd units of v[0]. Each pixel is drawn once per
// stroke; a pixel drawn by an earlier triangle holds the phase still for the rest of the row.
template<typename P>
struct FillAnts
{
    using Varying = Quill::Varying2D;

    P *pixels = nullptr;
    std::int64_t stride = 0;
    CoverageBuffer *mask = nullptr;

    void fillSpan(int x, int y, int count, Varying v, const Varying &dv)
    {
        P *row = pixels + y * stride + x;
        const P white = PixelFormat<P>::store(0xFFFFFFFFu);
        const P black = PixelFormat<P>::store(0xFF000000u);
        for (int i = 0; i < count; ++i) {
            unsigned char *m
                = mask->cell(static_cast<std::uint32_t>(x + i), static_cast<std::uint32_t>(y));
            if (*m != 0)
                continue;
            *m = 1;
            row[i] = detail::truncIsOdd(v[0]) ? black : white;
            v += dv;
        }
    }
};

// A checkerboard: only pixels with x + y even, in colour[0] on even rows and colour[1] on odd,
// counted in page pixels so that the board lies the same in every tile.
template<typename P>
struct FillMaskedEraser
{
    using Varying = Quill::VaryingNoop;

    P *pixels = nullptr;
    std::int64_t stride = 0;
    qzgfx::pixie::argb32pm_t colour[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // The image pixel of page pixel (0, 0).
    int offsetX = 0;
    int offsetY = 0;

    void fillSpan(int x, int y, int count)
    {
        P *row = pixels + y * stride;
        const int pageY = y - offsetY;
        const P c = PixelFormat<P>::store(colour[pageY & 1]);
        for (int i = x + ((x - offsetX + pageY) & 1); i < x + count; i += 2)
            row[i] = c;
    }
};

// Writes no pixels: raises the coverage buffer, which is composed onto the image later.
// Overlapping triangles of a stroke therefore take the maximum, not the sum.
struct FillShaderAA
{
    using Varying = Quill::VaryingNoop;

    CoverageBuffer *coverage = nullptr;
    float intensity = 0.0f;
    float pressure = 1.0f;

    void fillSpan(int x, int y, int count)
    {
        const float c = std::fmin(pressure * 0.3f + intensity, 1.0f);
        // At most 255; a negative intensity gives no coverage rather than a wrapped byte.
        const float scaled = c * 255.0f;
        const int t = scaled > 0.0f ? static_cast<int>(scaled) : 0;
        const auto py = static_cast<std::uint32_t>(y);
        for (int i = 0; i < count; ++i) {
            unsigned char *cell = coverage->cell(static_cast<std::uint32_t>(x + i), py);
            if (t > *cell)
                *cell = static_cast<unsigned char>(t);
        }
    }
};

// The grain of the legacy marker and paintbrush contexts; the depth is chosen at run time and
// any depth but 16 and 32 writes nothing. Its lattice is that of the page.
struct FillGrain
{
    using Varying = Quill::Varying4D;

    unsigned char *pixels = nullptr;
    std::int64_t bytesPerLine = 0;
    int depth = 32;
    std::uint32_t colour32 = 0xFF000000u;
    std::uint16_t colour16 = 0;
    // The image pixel of page pixel (0, 0).
    int offsetX = 0;
    int offsetY = 0;

    void fillSpan(int x, int y, int count, Varying v, const Varying &dv)
    {
        if (depth != 16 && depth != 32)
            return;
        unsigned char *line = pixels + y * bytesPerLine;
        for (int i = 0; i < count; ++i, v += dv) {
            const int px = x + i;
            const unsigned n = (3 * qzgfx::pixie::valueNoise(v[0], v[1])
                                + qzgfx::pixie::latticeHash(px - offsetX, y - offsetY))
                >> 2;
            const float th = (1.0f - smoothStep(std::fabs(v[1] / v[3]), 0.5f, 1.0f)) * v[2];
            if (!(static_cast<float>(n) <= th))
                continue;
            if (depth == 32)
                reinterpret_cast<std::uint32_t *>(line)[px] = colour32;
            else
                reinterpret_cast<std::uint16_t *>(line)[px] = colour16;
        }
    }
};

} // namespace strokev2
