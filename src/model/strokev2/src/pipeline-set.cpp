/*
 * Builds the stroke pipelines for one target around three shared stroke contexts, one coverage
 * mask and one copy of the target's earlier pixels. The constructor connects fills, buffers and
 * clip; each pipeline's own prepare() later chooses what its context draws with.
 */
#include "strokev2/pipeline-set.h"

namespace strokev2 {

namespace {

template<class V>
void clipContext(Quill::StrokeContext<V> &context, const StrokeTarget &target)
{
    context.setClip(target.clipRect, target.clipRegion, target.pageOffset);
}

} // namespace

// The target must not be null, as its size is read here, and must outlive the set, since the
// pipelines keep the pointer.
PipelineSet::PipelineSet(const StrokeTarget *target)
    : target(target),
      coverage(target->width, target->height),
      strokeStart(target->width, target->height, target->bits, target->depth, target->bytesPerLine),
      solid(&contextNoop),
      solidAA(&context2D),
      ballpoint(&context2D, target, &coverage, &strokeStart),
      pencil(&context4D, target, &coverage),
      shader(&contextNoop, target, &coverage),
      ants(&context2D, target),
      eraser(&contextNoop, target)
{
    auto bind = [target](auto &...rasters) { (bindTargetPixels(rasters.fill, *target), ...); };
    bind(opaque32, darken32, srcover32, opaque16, darken16, srcover16);
    bind(darkenAA32, srcoverAA32, darkenAA16, srcoverAA16);
    auto masked = [this](auto &...rasters) { ((rasters.fill.mask = &coverage), ...); };
    masked(darken32, srcover32, darken16, srcover16, darkenAA32, srcoverAA32, darkenAA16,
           srcoverAA16);
    // Only these antialiased fills take the earlier pixels in addition to the mask.
    auto started = [this](auto &...rasters) { ((rasters.fill.strokeStart = &strokeStart), ...); };
    started(darkenAA32, srcoverAA32, darkenAA16, srcoverAA16);
    clipContext(contextNoop, *target);
    clipContext(context2D, *target);
    clipContext(context4D, *target);
}

PipelineSet::~PipelineSet()
{
    // Caps owed by an unfinished stroke are drawn while every fill is still alive.
    context4D.finish();
    context2D.finish();
    contextNoop.finish();
}

// Dropping the tiles of strokeStart matters as much as dropping the mask: the next stroke then
// loads the pixels this one left behind.
void PipelineSet::clearBuffers()
{
    coverage.clear();
    strokeStart.clear();
}

} // namespace strokev2
