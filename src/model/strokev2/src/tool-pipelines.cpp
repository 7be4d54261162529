/*
 * Turns pen samples into the settings of each drawing tool and feeds the points to a stroke
 * context. A tool's prepare() must run before its first point, because it hands the context the
 * rasterizer for the target's depth; addPoint() then derives values from pressure, speed or width
 * and passes the point on. Contexts are shared between tools, so a tool has to be prepared again
 * after another one has used its context. The tools that gather a stroke in a buffer end it with
 * flush(), which finishes the context before it composes or clears.
 */
#include "strokev2/tool-pipelines.h"

#include "strokev2/compose.h"
#include "strokev2/pixel-format.h"

namespace strokev2 {

namespace {

float pressureOf(const PointSample &sample)
{
    return static_cast<float>(sample.pressure) / 255.0f;
}

// Quarter units become whole ones: a stored speed of 120 reads as 30, the upper end of the
// ballpoint's range.
float speedOf(const PointSample &sample)
{
    return static_cast<float>(sample.speed) / 4.0f;
}

} // namespace

BallpointPipeline::BallpointPipeline(Quill::StrokeContext<Quill::Varying2D> *context,
                                     const StrokeTarget *target, CoverageBuffer *mask,
                                     FramebufferLoader *strokeStart)
    : Pipeline(context), target(target)
{
    // One lambda serves all four fills; the requires test skips strokeStart for fills that have no
    // such member.
    auto bind = [&](auto &fill) {
        bindTargetPixels(fill, *target);
        fill.mask = mask;
        if constexpr (requires { fill.strokeStart; })
            fill.strokeStart = strokeStart;
    };
    bind(ink32.fill);
    bind(ink16.fill);
    bind(inkAA32.fill);
    bind(inkAA16.fill);
}

void BallpointPipeline::prepare(qzgfx::pixie::argb32pm_t colour)
{
    const float inverseScale = 1.0f / target->scale;
    // Dividing by the scale keeps the pattern tied to the page: at scale 2 a line is twice as long
    // in pixels, and the factor 0.005 instead of 0.01 gives it the same length coordinate. The
    // scale must not be zero.
    generator.lengthScale = 0.01f / target->scale;
    context->generator = &generator;
    auto bind = [&](auto &raster) {
        raster.fill.colour = colour;
        raster.fill.noiseScaleAcross = inverseScale;
        context->rasterizer = &raster;
    };
    const bool depth16 = target->depth == 16;
    if (target->antialiasing) {
        if (depth16)
            bind(inkAA16);
        else
            bind(inkAA32);
    } else if (depth16) {
        bind(ink16);
    } else {
        bind(ink32);
    }
}

std::uint32_t BallpointPipeline::inkIntensity(const PointSample &sample)
{
    const float m = smoothStep(pressureOf(sample), 0.0f, 0.7f);
    const float t = smoothStep(speedOf(sample), 5.0f, 30.0f);
    const float v = (255.0f - 50.0f * t) * (0.5f + 0.5f * m);
    return static_cast<std::uint32_t>(v);
}

// Chooses the fill by the same depth and antialiasing tests as prepare(), so the values land in
// the one the context draws with. They are set before the point is passed on, since drawing reads
// them.
void BallpointPipeline::addPoint(float x, float y, float width, const PointSample &sample)
{
    const std::uint32_t i = inkIntensity(sample);
    const bool depth16 = target->depth == 16;
    if (target->antialiasing) {
        // The antialiased fills take a band around the level instead of one threshold: an
        // intensity of 204 gives 0.8 and the bounds 0.7 and 0.9.
        const float level = static_cast<float>(i) / 255.0f;
        auto set = [&](auto &fill) {
            fill.halfWidth = width * 0.5f;
            fill.upperBound = level + 0.1f;
            fill.lowerBound = level - 0.1f;
        };
        if (depth16)
            set(inkAA16.fill);
        else
            set(inkAA32.fill);
    } else {
        (depth16 ? ink16.fill.threshold : ink32.fill.threshold) = i;
    }
    Pipeline::addPoint(x, y, width, sample);
}

PencilPipeline::PencilPipeline(Quill::StrokeContext<Quill::Varying4D> *context,
                               const StrokeTarget *target, CoverageBuffer *mask)
    : Pipeline(context), target(target)
{
    bindTargetPixels(fill16.fill, *target);
    bindTargetPixels(fill32.fill, *target);
    fill16.fill.mask = mask;
    fill32.fill.mask = mask;
    // Opaque black until prepare() sets a colour; value holds the pixel in the target's own
    // format, colour the 32-bit one.
    fill16.fill.value = PixelFormat<unsigned short>::store(0xFF000000u);
    fill32.fill.value = 0xFF000000u;
}

void PencilPipeline::prepare(qzgfx::pixie::argb32pm_t colour, float originX, float originY)
{
    context->generator = &generator;
    if (target->depth == 16) {
        fill16.fill.colour = colour;
        fill16.fill.value = PixelFormat<unsigned short>::store(colour);
        fill16.fill.originX = originX;
        fill16.fill.originY = originY;
        context->rasterizer = &fill16;
    } else {
        fill32.fill.colour = colour;
        fill32.fill.value = colour;
        fill32.fill.originX = originX;
        fill32.fill.originY = originY;
        context->rasterizer = &fill32;
    }
}

// Maps pressure 0 to 35 and pressure 255 to 200, in a straight line between them.
float PencilPipeline::grainThreshold(const PointSample &sample)
{
    return pressureOf(sample) * 165.0f + 35.0f;
}

void PencilPipeline::addPoint(float x, float y, float width, const PointSample &sample)
{
    // Goes to the generator and not to the fill, so each new edge vertex carries its own threshold
    // and the grain changes gradually from point to point.
    generator.threshold = grainThreshold(sample);
    Pipeline::addPoint(x, y, width, sample);
}

// The visited mask is a buffer of this pipeline's own, as composeCoverageVisited() does not accept
// the coverage buffer in its place.
ShaderPipeline::ShaderPipeline(Quill::StrokeContext<Quill::VaryingNoop> *context,
                               const StrokeTarget *target, CoverageBuffer *coverage)
    : Pipeline(context), target(target), visited(target->width, target->height), coverage(coverage)
{
    fill.fill.coverage = coverage;
}

void ShaderPipeline::prepare(qzgfx::pixie::argb32pm_t premultiplied, std::uint32_t drawMode)
{
    colour = premultiplied;
    mode = drawMode;
    context->generator = &generator;
    context->rasterizer = &fill;
}

// A slow pen gives 1.0 and a fast one 0.8; the change lies between stored speeds of 8 and 40,
// which speedOf() turns into 2 and 10.
float ShaderPipeline::intensity(const PointSample &sample)
{
    const float m = smoothStep(speedOf(sample), 2.0f, 10.0f);
    return 0.8f + 0.2f * (1.0f - m);
}

void ShaderPipeline::addPoint(float x, float y, float width, const PointSample &sample)
{
    fill.fill.intensity = intensity(sample);
    fill.fill.pressure = pressureOf(sample);
    Pipeline::addPoint(x, y, width, sample);
    // Mode 0 shows the stroke while it is drawn, one point at a time. In other modes coverage
    // gathers until flush().
    if (mode == 0)
        composeVisited();
}

void ShaderPipeline::composeVisited()
{
    composeCoverageVisited(*target, *coverage, visited, colour);
    // Cleared so that the next call sees only newer coverage. The visited mask has to survive
    // until flush(), or overlapping segments would be blended twice.
    coverage->clear();
}

void ShaderPipeline::flush()
{
    // Finishing can still draw the last cap into the coverage buffer, so it must come before
    // composing.
    context->finish();
    if (mode == 0)
        composeVisited();
    else
        composeCoverage(*target, *coverage, colour);
    visited.clear();
}

// Completes the geometry without composing, so that several strokes can collect before one
// flush().
void ShaderPipeline::endStroke()
{
    context->finish();
}

AntsPipeline::AntsPipeline(Quill::StrokeContext<Quill::Varying2D> *context,
                           const StrokeTarget *target)
    : Pipeline(context), marks(target->width, target->height), target(target)
{
    bindTargetPixels(fill16.fill, *target);
    bindTargetPixels(fill32.fill, *target);
    // The ants use a mask of their own, apart from the shared coverage buffer, and flush() empties
    // it.
    fill16.fill.mask = &marks;
    fill32.fill.mask = &marks;
}

void AntsPipeline::prepare(float firstWidth)
{
    // Length is counted in stroke widths: with a first width of 4, a running length of 20 becomes
    // 5. The first width must not be zero.
    generator.lengthScale = 1.0f / firstWidth;
    generator.widthScale = 0.0f;
    context->generator = &generator;
    // The cast gives both branches one pointer type; the two rasterizers are unrelated classes to
    // the conditional operator.
    context->rasterizer
        = target->depth == 16 ? static_cast<IRasterizer<Quill::Varying2D> *>(&fill16) : &fill32;
}

void AntsPipeline::addPoint(float x, float y, float width, const PointSample &sample)
{
    float w = width;
    // A width of 6 at scale 2 is drawn as 3; a scale of zero leaves the width as it is.
    if (target->scale != 0.0f) {
        const float inverse = 1.0f / target->scale;
        w = width * inverse;
    }
    Pipeline::addPoint(x, y, w, sample);
}

void AntsPipeline::flush()
{
    context->finish();
    marks.clear();
}

EraserPipeline::EraserPipeline(Quill::StrokeContext<Quill::VaryingNoop> *context,
                               const StrokeTarget *target)
    : Pipeline(context), target(target)
{
    bindTargetPixels(fill32.fill, *target);
    bindTargetPixels(fill16.fill, *target);
}

void EraserPipeline::prepare(bool marking)
{
    // Marking alternates opaque yellow and cyan. Otherwise both entries are the same white, and
    // the alternation cannot be seen.
    const qzgfx::pixie::argb32pm_t even = marking ? 0xFFFFFF00u : 0xFFFFFFFFu;
    const qzgfx::pixie::argb32pm_t odd = marking ? 0xFF00FFFFu : 0xFFFFFFFFu;
    auto set = [&](auto &fill) {
        fill.colour[0] = even;
        fill.colour[1] = odd;
    };
    set(fill32.fill);
    set(fill16.fill);
    context->rasterizer
        = target->depth == 16 ? static_cast<IRasterizer<Quill::VaryingNoop> *>(&fill16) : &fill32;
}

} // namespace strokev2
