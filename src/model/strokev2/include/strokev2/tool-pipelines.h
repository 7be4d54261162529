#pragma once

// The pipelines of the tools with a look of their own. Each binds one of the renderer's shared
// stroke contexts to its own fills and generator when it is prepared for a line, and turns the
// pressure and speed of every point into the parameters of its fill before the point reaches
// the context. The contexts, the fills' pixel bindings and the coverage buffers are set once,
// when the renderer is built; preparing a pipeline only rewrites a few fields.

#include "strokev2/pipeline.h"
#include "strokev2/raster.h"
#include "strokev2/sparse-buffer.h"
#include "strokev2/stroke-target.h"
#include "strokev2/textured-fills.h"
#include "strokev2/varyings.h"

#include <cstdint>

namespace strokev2 {

// Ink that thins out with speed and thickens with pressure, through value noise.
class BallpointPipeline final : public Pipeline<Quill::Varying2D>
{
public:
    // `mask` and `strokeStart`, the renderer's, let translucent and antialiased ink blend once.
    BallpointPipeline(Quill::StrokeContext<Quill::Varying2D> *context, const StrokeTarget *target,
                      CoverageBuffer *mask, FramebufferLoader *strokeStart);

    // `colour` premultiplied; picks the fill of the target's depth and antialiasing.
    void prepare(qzgfx::pixie::argb32pm_t colour);
    void addPoint(float x, float y, float width, const PointSample &sample) override;

    // The ink level of a point, 102 to 255: (255 - 50 S(speed; 5, 30)) (0.5 + 0.5 S(p; 0, 0.7)).
    static std::uint32_t inkIntensity(const PointSample &sample);

    const StrokeTarget *target;
    VaryingGenerator_WidthLength generator;
    Rasterizer<FillBallpoint<unsigned int>> ink32;
    Rasterizer<FillBallpoint<unsigned short>> ink16;
    Rasterizer<FillBallpointAA<unsigned int>> inkAA32;
    Rasterizer<FillBallpointAA<unsigned short>> inkAA16;
};

// Graphite grain anchored to the page; pressure raises the threshold of the grain.
class PencilPipeline final : public Pipeline<Quill::Varying4D>
{
public:
    // `mask`, the renderer's, lets translucent ink blend once.
    PencilPipeline(Quill::StrokeContext<Quill::Varying4D> *context, const StrokeTarget *target,
                   CoverageBuffer *mask);

    // `colour` premultiplied; (originX, originY) is where the page origin lies in the target.
    void prepare(qzgfx::pixie::argb32pm_t colour, float originX, float originY);
    void addPoint(float x, float y, float width, const PointSample &sample) override;

    // 35 at no pressure to 200 at full pressure.
    static float grainThreshold(const PointSample &sample);

    const StrokeTarget *target;
    VaryingGenerator_ThresholdAndWidth generator {100.0f, 0.02f, 1.5f};
    Rasterizer<FillPencil<unsigned short>> fill16;
    Rasterizer<FillPencil<unsigned int>> fill32;
};

// The shading marker: its fill only raises the renderer's coverage buffer, which is composed
// onto the image once at the flush of a whole line, or after every point of a live one.
class ShaderPipeline final : public Pipeline<Quill::VaryingNoop>
{
public:
    ShaderPipeline(Quill::StrokeContext<Quill::VaryingNoop> *context, const StrokeTarget *target,
                   CoverageBuffer *coverage);

    // `colour` premultiplied; `drawMode` 1 for whole lines, 0 for a live line.
    void prepare(qzgfx::pixie::argb32pm_t colour, std::uint32_t drawMode);
    void addPoint(float x, float y, float width, const PointSample &sample) override;
    // Finishes the context, composes what is left and forgets the visited pixels.
    void flush() override;
    // The composition waits for the flush, so that the lines of one run shade together.
    void endStroke() override;

    // 1.0 for slow points down to 0.8 for fast ones.
    static float intensity(const PointSample &sample);

    // Compose after each point while 0.
    std::uint32_t mode = 1;
    const StrokeTarget *target;
    // The pixels a live stroke has composed already.
    CoverageBuffer visited;
    // Not owned: the renderer's, where the fill accumulates.
    CoverageBuffer *coverage;
    VaryingGenerator_Noop generator;
    Rasterizer<FillShaderAA> fill;
    qzgfx::pixie::argb32pm_t colour = 0;

private:
    void composeVisited();
};

// Marching ants of the selection and zoom tools: dashes counted in units of the line's width.
class AntsPipeline final : public Pipeline<Quill::Varying2D>
{
public:
    AntsPipeline(Quill::StrokeContext<Quill::Varying2D> *context, const StrokeTarget *target);

    // `firstWidth`: the first point's width in line units.
    void prepare(float firstWidth);
    // The width divided by the scale, so that the dashes keep their size on screen.
    void addPoint(float x, float y, float width, const PointSample &sample) override;
    void flush() override;

    CoverageBuffer marks;
    const StrokeTarget *target;
    VaryingGenerator_WidthLength generator;
    Rasterizer<FillAnts<unsigned short>> fill16;
    Rasterizer<FillAnts<unsigned int>> fill32;
};

// The masked eraser's checkerboard; with `marking` the rows alternate yellow and cyan, so
// that erased areas can be told apart while debugging.
class EraserPipeline final : public Pipeline<Quill::VaryingNoop>
{
public:
    EraserPipeline(Quill::StrokeContext<Quill::VaryingNoop> *context, const StrokeTarget *target);

    void prepare(bool marking);

    const StrokeTarget *target;
    Rasterizer<FillMaskedEraser<unsigned int>> fill32;
    Rasterizer<FillMaskedEraser<unsigned short>> fill16;
};

} // namespace strokev2
