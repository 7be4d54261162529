#pragma once

// Stroke contexts bound straight to one fixed fill, for the first-generation tools that have
// no pipeline: the solid eraser, the texture-mask strokes and the grain of the second marker
// and brush. The fill's depth is the target's, chosen per pixel row at run time.

#include "strokev2/legacy-fills.h"
#include "strokev2/raster.h"
#include "strokev2/stroke-context.h"
#include "strokev2/stroke-target.h"
#include "strokev2/textured-fills.h"
#include "strokev2/varyings.h"

namespace strokev2 {

template<class Fill>
class LegacyContext
{
public:
    using V = typename Fill::Varying;

    explicit LegacyContext(const StrokeTarget &target)
    {
        raster.fill.pixels = target.bits;
        raster.fill.bytesPerLine = target.bytesPerLine;
        raster.fill.depth = target.depth;
        bindPageOffset(raster.fill, target);
        context.rasterizer = &raster;
        context.setClip(target.clipRect, target.clipRegion, target.pageOffset);
    }
    LegacyContext(const LegacyContext &) = delete;
    LegacyContext &operator=(const LegacyContext &) = delete;

    Rasterizer<Fill> raster;
    Quill::StrokeContext<V, Rasterizer<Fill>> context;
};

using EraserContext = LegacyContext<FillEraserSolid>;
using TextureMaskContext = LegacyContext<FillTextureMask>;

// The grain's threshold varying comes from the generator, which the caller sets per point.
class GrainContext final : public LegacyContext<FillGrain>
{
public:
    explicit GrainContext(const StrokeTarget &target) : LegacyContext(target)
    {
        context.generator = &generator;
    }

    VaryingGenerator_ThresholdAndWidth generator {100.0f, 0.02f, 1.5f};
};

} // namespace strokev2
