#pragma once

// The fills of the solid-ink tools and the highlighters. Each is a Fill for Rasterizer<Fill>,
// templated over the pixel type (unsigned short = RGB565, unsigned int = premultiplied ARGB32)
// and, where it blends, over the blend function itself, so that the inner loops inline it.
//
// The composed fills blend each pixel once per stroke against what it was before the stroke,
// however many triangles of the stroke overlap it: the shared stroke mask remembers which
// pixels were done (255) or, for the antialiased form, the strongest weighted coverage so far.
// Every antialiased solid stroke and every translucent one goes through them: only an opaque
// colour without antialiasing may simply be stored, however often a pixel is covered.

#include "strokev2/pixel-format.h"
#include "strokev2/sparse-buffer.h"
#include "strokev2/varyings.h"

#include <algorithm>
#include <cstdint>

namespace strokev2 {

// Whether a coverage blend is source-over, which stores an opaque colour at full coverage
// as it is. (A trait rather than a comparison of the pointers: the sanitizers' builds do not
// take that as a constant.)
template<BlendCoverageFn Blend>
inline constexpr bool kSourceOver = false;
template<>
inline constexpr bool kSourceOver<qzgfx::pixie::blend_srcover_coverage> = true;

// Blends the colour into the pixel unless the stroke has done so already (its mask cell is
// 255): once per stroke, however many triangles cover the pixel.
template<BlendFn Blend, typename P>
void blendOnce(CoverageBuffer &mask, P &pixel, std::uint32_t x, std::uint32_t y,
               qzgfx::pixie::argb32pm_t colour)
{
    unsigned char *m = mask.cell(x, y);
    if (*m == 255)
        return;
    *m = 255;
    pixel = PixelFormat<P>::store(Blend(PixelFormat<P>::load(pixel), colour));
}

template<typename P>
struct FillSolid_Opaque
{
    using Varying = Quill::VaryingNoop;
    static constexpr bool kFillsUnion = true;

    P *pixels = nullptr;
    std::int64_t stride = 0;
    // For a 16-bit image already packed to RGB565. Stored as it is, alpha included.
    P value = 0;

    // Inlined by force into the walk, as the rows of a stroke's triangles are short.
    [[gnu::always_inline]] void fillSpan(int x, int y, int count)
    {
        std::fill_n(pixels + y * stride + x, count, value);
    }
};

template<typename P, BlendFn Blend>
struct FillSolid_Composed
{
    using Varying = Quill::VaryingNoop;
    static constexpr bool kFillsUnion = true;

    P *pixels = nullptr;
    std::int64_t stride = 0;
    qzgfx::pixie::argb32pm_t colour = 0;
    CoverageBuffer *mask = nullptr;

    void fillSpan(int x, int y, int count)
    {
        P *row = pixels + y * stride + x;
        for (int i = 0; i < count; ++i)
            blendOnce<Blend>(*mask, row[i], static_cast<std::uint32_t>(x + i),
                             static_cast<std::uint32_t>(y), colour);
    }
};

static_assert(CoverageBuffer::kTileWidth == FramebufferLoader::kTileWidth);

template<typename P, BlendCoverageFn Blend>
struct FillSolid_Composed_AA
{
    using Varying = Quill::Varying2D;
    // The edge ramp turns a rounding of the distance into a rounding of the coverage.
    static constexpr bool kWalksPlaneQuads = true;

    float feather = 0.75f;
    qzgfx::pixie::argb32pm_t colour = 0;
    std::uint32_t colourAlpha = 64;
    P *pixels = nullptr;
    std::int64_t stride = 0;
    CoverageBuffer *mask = nullptr;
    FramebufferLoader *strokeStart = nullptr;

    void fillSpan(int x, int y, int count, Varying v, const Varying &step)
    {
        // A copy, as the pixel stores could otherwise reach it as far as the compiler knows:
        // the step of the pixels the mask skips stays in registers.
        const Varying dv = step;
        P *row = pixels + y * stride + x;
        const auto py = static_cast<std::uint32_t>(y);
        const bool opaque = colourAlpha == 255;
        for (int i = 0; i < count;) {
            // The mask cells of one tile's row lie side by side.
            const auto px = static_cast<std::uint32_t>(x + i);
            unsigned char *m = mask->cell(px, py);
            // Both buffers have tiles of the same shape, so the stroke-start cells of the run
            // lie side by side as well; looked up at the first pixel that reads them.
            const unsigned int *start = nullptr;
            const int run = std::min<int>(count - i, CoverageBuffer::runInTile(px));
            for (int k = 0; k < run; ++k, ++i, v += dv) {
                // Most pixels a join's or a segment's triangles reach again are inside the
                // stroke, done at full weight already: no coverage can beat that.
                if (m[k] == 255)
                    continue;
                const unsigned t = edgeCoverage(v[0], v[1], feather);
                // The mask keeps the coverage weighted by the colour's alpha, so two
                // coverages that weigh the same count as equal.
                const unsigned u = qzgfx::pixie::div255(t * colourAlpha);
                if (u <= m[k])
                    continue;
                m[k] = static_cast<unsigned char>(u);
                if constexpr (kSourceOver<Blend>) {
                    // What the blend gives without looking at the stroke start.
                    if (opaque && t == 255) {
                        row[i] = PixelFormat<P>::store(colour);
                        continue;
                    }
                }
                // The stroke-start tile is loaded before this fill first writes into its
                // area, so it always holds the picture from before the stroke.
                if (!start)
                    start = strokeStart->cell(px, py);
                const qzgfx::pixie::argb32pm_t o = start[k];
                row[i] = PixelFormat<P>::store(Blend(o, colour, t));
            }
        }
    }
};

} // namespace strokev2
