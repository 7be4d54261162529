/*
 * Puts a buffer of stroke coverage onto the target's pixels in one colour. Both entry points check
 * the depth, pick a blend from the colour and pass both on as template arguments, so that the
 * kernels need not test them for every pixel. composeCoverage() blends the whole buffer in one go;
 * composeCoverageVisited() can be called repeatedly during a stroke and uses a second buffer to
 * blend a pixel one time only. Neither clears the coverage, which is left to the caller.
 */
#include "strokev2/compose.h"

#include "strokev2/log.h"

#include <shared/log.h>

namespace strokev2 {

namespace {

using qzgfx::pixie::argb32pm_t;

// Other depths must stop here: the branches further down take every depth that is not 16 for
// 32-bit pixels, and on a 24-bit target would write past the end of its rows.
bool composeDepthSupported(const StrokeTarget &target)
{
    if (target.depth == 16 || target.depth == 32)
        return true;
    LOG_WARNING(strokeLog, "coverage composition refused for a target of depth {}", target.depth);
    return false;
}

template<typename P, ComposeBlend Blend, bool Dither>
void composeTilesWith(P *pixels, std::int64_t stride, const CoverageBuffer &coverage,
                      argb32pm_t colour, bool weighting, QPoint pageOffset)
{
    // Only tiles that exist are walked, so the cost follows the area drawn and not the page. The
    // visible sizes cut a tile off at the edge of the buffer, while kTileWidth stays the step
    // between mask rows.
    for (auto *tile = coverage.firstTile(); tile; tile = tile->next) {
        composeBlock<P, Blend, Dither>(
            pixels, stride, colour, static_cast<int>(tile->x), static_cast<int>(tile->y),
            coverage.visibleColumns(tile->x), coverage.visibleRows(tile->y), tile->cells,
            CoverageBuffer::kTileWidth, weighting, pageOffset.x(), pageOffset.y());
    }
}

template<typename P, ComposeBlend Blend>
void composeTilesVisitedWith(P *pixels, std::int64_t stride, const CoverageBuffer &coverage,
                             CoverageBuffer &visited, argb32pm_t colour, bool weighting)
{
    // No page offset is passed on, because this walk does not dither: partial coverage is blended
    // as it was drawn.
    for (auto *tile = coverage.firstTile(); tile; tile = tile->next) {
        composeBlockVisited<P, Blend>(pixels, stride, colour, static_cast<int>(tile->x),
                                      static_cast<int>(tile->y), coverage.visibleColumns(tile->x),
                                      coverage.visibleRows(tile->y), tile->cells,
                                      CoverageBuffer::kTileWidth, visited, weighting);
    }
}

template<ComposeBlend Blend>
void composeCoverageBlend(const StrokeTarget &target, const CoverageBuffer &coverage,
                          argb32pm_t colour, bool weighting)
{
    // There is no plain-coverage walk for RGB565: without dither its truncation bands.
    if (target.depth == 16)
        composeTilesWith<unsigned short, Blend, true>(
            target.pixels16(), target.stride16(), coverage, colour, weighting, target.pageOffset);
    else if (target.shadingDither)
        composeTilesWith<unsigned int, Blend, true>(target.pixels32(), target.stride32(), coverage,
                                                    colour, weighting, target.pageOffset);
    else
        composeTilesWith<unsigned int, Blend, false>(target.pixels32(), target.stride32(), coverage,
                                                     colour, weighting, target.pageOffset);
}

template<ComposeBlend Blend>
void composeCoverageVisitedBlend(const StrokeTarget &target, const CoverageBuffer &coverage,
                                 CoverageBuffer &visited, argb32pm_t colour, bool weighting)
{
    if (target.depth == 16)
        composeTilesVisitedWith<unsigned short, Blend>(target.pixels16(), target.stride16(),
                                                       coverage, visited, colour, weighting);
    else
        composeTilesVisitedWith<unsigned int, Blend>(target.pixels32(), target.stride32(), coverage,
                                                     visited, colour, weighting);
}

} // namespace

void composeCoverage(const StrokeTarget &target, const CoverageBuffer &coverage, argb32pm_t colour)
{
    if (!composeDepthSupported(target))
        return;
    const bool weighting = qzgfx::pixie::shadingLuminanceWeighting();
    // The choice is made once for the whole buffer: a grey such as 0x80808080 takes Plus, a colour
    // such as 0xFF304AE0 takes Shading.
    if (qzgfx::pixie::isGrey(colour))
        composeCoverageBlend<ComposeBlend::Plus>(target, coverage, colour, weighting);
    else
        composeCoverageBlend<ComposeBlend::Shading>(target, coverage, colour, weighting);
}

void composeCoverageVisited(const StrokeTarget &target, const CoverageBuffer &coverage,
                            CoverageBuffer &visited, argb32pm_t colour)
{
    // Blended pixels are marked with 1 in visited. In a shared buffer those marks would overwrite
    // coverage, and coverage would pass for marks.
    PESTD_ASSERT(&coverage != &visited, "the visited mask must be a buffer of its own");
    if (!composeDepthSupported(target))
        return;
    const bool weighting = qzgfx::pixie::shadingLuminanceWeighting();
    if (qzgfx::pixie::isGrey(colour))
        composeCoverageVisitedBlend<ComposeBlend::Plus>(target, coverage, visited, colour,
                                                        weighting);
    else
        composeCoverageVisitedBlend<ComposeBlend::Shading>(target, coverage, visited, colour,
                                                           weighting);
}

} // namespace strokev2
