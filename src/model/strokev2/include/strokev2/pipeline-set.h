#pragma once

// Everything the software rasterizer of one renderer may need, built once for its target: the
// shared coverage buffer and stroke-start pixels, the twelve solid rasterizers, one stroke
// context per varying type, and the pipelines over them. Both pixel formats are bound to the
// same bits whatever the target's depth; the selection of a pipeline decides which one runs.
//
// The contexts are shared: a pipeline prepared for a line overwrites what the previous one
// left in its context (rasterizer, generator, styles), which is why the renderer flushes
// between lines.

#include "strokev2/pipeline.h"
#include "strokev2/raster.h"
#include "strokev2/solid-fills.h"
#include "strokev2/sparse-buffer.h"
#include "strokev2/stroke-context.h"
#include "strokev2/stroke-target.h"
#include "strokev2/tool-pipelines.h"
#include "strokev2/varyings.h"

namespace strokev2 {

class PipelineSet
{
public:
    // `target` must outlive the set; its bits, strides, size and clip are read here once.
    explicit PipelineSet(const StrokeTarget *target);
    PipelineSet(const PipelineSet &) = delete;
    PipelineSet &operator=(const PipelineSet &) = delete;
    ~PipelineSet();

    // What a flush leaves behind: the stroke mask and the pixels from before the stroke.
    void clearBuffers();

    const StrokeTarget *target;
    CoverageBuffer coverage;
    FramebufferLoader strokeStart;

    Rasterizer<FillSolid_Opaque<unsigned int>> opaque32;
    Rasterizer<FillSolid_Composed<unsigned int, qzgfx::pixie::blend_darken>> darken32;
    Rasterizer<FillSolid_Composed<unsigned int, qzgfx::pixie::blend_srcover>> srcover32;
    Rasterizer<FillSolid_Opaque<unsigned short>> opaque16;
    Rasterizer<FillSolid_Composed<unsigned short, qzgfx::pixie::blend_darken>> darken16;
    Rasterizer<FillSolid_Composed<unsigned short, qzgfx::pixie::blend_srcover>> srcover16;
    Rasterizer<FillSolid_Composed_AA<unsigned int, qzgfx::pixie::blend_darken_coverage>> darkenAA32;
    Rasterizer<FillSolid_Composed_AA<unsigned int, qzgfx::pixie::blend_srcover_coverage>>
        srcoverAA32;
    Rasterizer<FillSolid_Composed_AA<unsigned short, qzgfx::pixie::blend_darken_coverage>>
        darkenAA16;
    Rasterizer<FillSolid_Composed_AA<unsigned short, qzgfx::pixie::blend_srcover_coverage>>
        srcoverAA16;
    VaryingGenerator_AA generatorAA;

    Quill::StrokeContext<Quill::VaryingNoop> contextNoop;
    Quill::StrokeContext<Quill::Varying2D> context2D;
    Quill::StrokeContext<Quill::Varying4D> context4D;

    Pipeline<Quill::VaryingNoop> solid;
    Pipeline<Quill::Varying2D> solidAA;
    BallpointPipeline ballpoint;
    PencilPipeline pencil;
    ShaderPipeline shader;
    AntsPipeline ants;
    EraserPipeline eraser;
};

} // namespace strokev2
