#pragma once

// Putting a finished 8-bit coverage buffer onto the image in one colour: how the shading
// marker draws. Its fill only raises coverage while triangles are rasterized; the coverage
// reaches the pixels afterwards, tile by tile, once per stroke or point by point while a
// stroke is drawn live.
//
// Kernels compose one block. The plus blend (saturating add) serves colours whose four bytes
// are equal (white at any opacity), the shading blend every other colour. Dithered coverage
// keeps the upper four bits and masks the lower four with the lattice hash of the image
// position, which breaks up the banding of smooth ramps with a pattern tied to the page.

#include "strokev2/noise.h"
#include "strokev2/pixel-format.h"
#include "strokev2/pixie.h"
#include "strokev2/sparse-buffer.h"
#include "strokev2/stroke-target.h"

#include <cstdint>

namespace strokev2 {

enum class ComposeBlend { Plus, Shading };

namespace detail {

template<ComposeBlend Blend>
inline qzgfx::pixie::argb32pm_t composePixel(qzgfx::pixie::argb32pm_t d,
                                             qzgfx::pixie::argb32pm_t colour, unsigned c,
                                             bool weighting)
{
    if constexpr (Blend == ComposeBlend::Plus)
        return qzgfx::pixie::blend_plus_coverage(d, colour, c);
    else
        return qzgfx::pixie::blend_shading_coverage(d, colour, c, weighting);
}

} // namespace detail

// Composes the width x height block at image pixel (x0, y0). Every pixel of the block is
// stored, unchanged ones included (the 16-bit round trip gives the same value back). The
// dither is that of the page, whose pixel (0, 0) is image pixel (offsetX, offsetY).
template<typename P, ComposeBlend Blend, bool Dither>
void composeBlock(P *pixels, std::int64_t stride, qzgfx::pixie::argb32pm_t colour, int x0, int y0,
                  int width, int height, const std::uint8_t *coverage, int coverageStride,
                  bool weighting, int offsetX = 0, int offsetY = 0)
{
    for (int i = 0; i < height; ++i) {
        const int y = y0 + i;
        P *row = pixels + y * stride + x0;
        const std::uint8_t *cov = coverage + i * coverageStride;
        for (int j = 0; j < width; ++j) {
            unsigned c = cov[j];
            if constexpr (Dither)
                c &= qzgfx::pixie::latticeHash(x0 + j - offsetX, y - offsetY) | 0xF0u;
            row[j] = PixelFormat<P>::store(
                detail::composePixel<Blend>(PixelFormat<P>::load(row[j]), colour, c, weighting));
        }
    }
}

// As composeBlock, but each pixel only the first time it is reached with non-zero coverage
// (recorded as 1 in `visited`); later, higher coverage of the same pixel is ignored. Only the
// composed pixels are stored.
template<typename P, ComposeBlend Blend>
void composeBlockVisited(P *pixels, std::int64_t stride, qzgfx::pixie::argb32pm_t colour, int x0,
                         int y0, int width, int height, const std::uint8_t *coverage,
                         int coverageStride, CoverageBuffer &visited, bool weighting)
{
    for (int i = 0; i < height; ++i) {
        const int y = y0 + i;
        P *row = pixels + y * stride + x0;
        const std::uint8_t *cov = coverage + i * coverageStride;
        for (int j = 0; j < width; ++j) {
            const unsigned c = cov[j];
            if (c == 0)
                continue;
            unsigned char *mark
                = visited.cell(static_cast<std::uint32_t>(x0 + j), static_cast<std::uint32_t>(y));
            if (*mark != 0)
                continue;
            *mark = 1;
            row[j] = PixelFormat<P>::store(
                detail::composePixel<Blend>(PixelFormat<P>::load(row[j]), colour, c, weighting));
        }
    }
}

// The walk of a whole stroke, at the flush of a whole-line stroke: every tile of `coverage`,
// dithered always on 16-bit targets and on 32-bit targets while target.shadingDither is set.
// Targets of any depth but 16 and 32 are refused with a warning.
void composeCoverage(const StrokeTarget &target, const CoverageBuffer &coverage,
                     qzgfx::pixie::argb32pm_t colour);

// The walk of a live stroke, after each point: plain coverage, each pixel composed once per
// stroke as recorded in `visited`, which must be another buffer than `coverage`.
void composeCoverageVisited(const StrokeTarget &target, const CoverageBuffer &coverage,
                            CoverageBuffer &visited, qzgfx::pixie::argb32pm_t colour);

} // namespace strokev2
