/*
 * Turns a line's tool, colour, width and mode into a configured pipeline, and flushes the active
 * one when its stroke is over. The choice depends on the tool's row in the tool table, then on the
 * target's depth and antialiasing and on whether the colour is opaque. All selections configure
 * the same PipelineSet, so a new one overwrites colours, rasterizers and styles set by the one
 * before; the earlier stroke has to be flushed first. A selection that comes back without engaged
 * set has no pipeline, and its line is to be painted instead.
 */
#include "render/strokerenderer-impl.h"

#include "scene/items/linetools.h"
#include "scene/render/strokecolor.h"

#include "shared/log.h"
#include "strokev2/log.h"
#include "strokev2/pixie.h"

namespace {

using strokev2::strokeLog;

template<class Context>
void setStyles(Context &context, std::uint8_t join, std::uint8_t cap)
{
    context.joinStyle = join;
    context.capStyle = cap;
}

// Points the context at the rasterizer and logs the choice.
template<class Context, class Raster>
void choose(Context &context, Raster &raster, const char *choice)
{
    // Only the address is kept, so the rasterizer has to live as long as the context; the callers
    // here pass members of the same set.
    context.rasterizer = &raster;
    LOG_DEBUG(strokeLog, "selected: {}", choice);
}

// The solid tools. An opaque colour without antialiasing is stored as it is; antialiased or
// translucent ink blends each pixel once per stroke, with the strongest coverage any of the
// stroke's triangles gives it, over the picture from before the stroke.
StrokeRenderer::ActivePipeline::Pointer
prepareSolid(strokev2::PipelineSet &set, const StrokeTarget &target, std::uint32_t colour)
{
    const bool depth16 = target.depth == 16;
    const std::uint32_t premultiplied = premultiplyArgb(colour);
    if (!target.antialiasing) {
        // Only full alpha may overwrite pixels; an alpha of 254 already needs the source-over
        // fills, which take the premultiplied colour.
        if (qzgfx::pixie::alpha(colour) == 255) {
            // Both depths get the colour, but only the rasterizer chosen below is bound to the
            // context.
            set.opaque16.fill.value = qzgfx::pixie::argb32_to_rgb565(colour);
            set.opaque32.fill.value = colour;
            if (depth16)
                choose(set.contextNoop, set.opaque16, "pipelineV0 -> Solid::fill16");
            else
                choose(set.contextNoop, set.opaque32, "pipelineV0 -> Solid::fill32");
        } else {
            set.srcover16.fill.colour = premultiplied;
            set.srcover32.fill.colour = premultiplied;
            if (depth16)
                choose(set.contextNoop, set.srcover16, "pipelineV0 -> Solid::fill16_srcover");
            else
                choose(set.contextNoop, set.srcover32, "pipelineV0 -> Solid::fill32_srcover");
        }
        return &set.solid;
    }
    auto bind = [&](auto &raster, const char *choice) {
        raster.fill.colour = premultiplied;
        // The top byte is the alpha, which premultiplying leaves alone: 0x80400000 gives 128.
        raster.fill.colourAlpha = premultiplied >> 24;
        choose(set.context2D, raster, choice);
    };
    if (depth16)
        bind(set.srcoverAA16, "pipelineV2 -> SolidAa::fill16");
    else
        bind(set.srcoverAA32, "pipelineV2 -> SolidAa::fill32");
    // The ants and the ballpoint use context2D as well, so the generator is pointed at the
    // antialiasing one on each selection.
    set.context2D.generator = &set.generatorAA;
    return &set.solidAA;
}

// The highlighters blend once per stroke: source-over for the grey one, darken for the others,
// which keeps text under a coloured highlight as dark as it was.
StrokeRenderer::ActivePipeline::Pointer prepareHighlighter(strokev2::PipelineSet &set,
                                                           const StrokeTarget &target,
                                                           std::uint32_t colour, bool srcover)
{
    const std::uint32_t premultiplied = premultiplyArgb(colour);
    const bool depth16 = target.depth == 16;
    // Unlike the solid tools there is no shortcut for opaque ink: a highlighter blends even at
    // alpha 255.
    if (!target.antialiasing) {
        // A generic lambda, because each blend and depth has a rasterizer type of its own.
        auto bind = [&](auto &raster, const char *choice) {
            raster.fill.colour = premultiplied;
            choose(set.contextNoop, raster, choice);
        };
        if (srcover && depth16)
            bind(set.srcover16, "pipelineV0 -> Solid::fill16_srcover");
        else if (srcover)
            bind(set.srcover32, "pipelineV0 -> Solid::fill32_srcover");
        else if (depth16)
            bind(set.darken16, "pipelineV0 -> Solid::fill16_darken");
        else
            bind(set.darken32, "pipelineV0 -> Solid::fill32_darken");
        return &set.solid;
    }
    auto bind = [&](auto &raster, const char *choice) {
        raster.fill.colour = premultiplied;
        raster.fill.colourAlpha = premultiplied >> 24;
        choose(set.context2D, raster, choice);
    };
    if (srcover && depth16)
        bind(set.srcoverAA16, "pipelineV2 -> SolidAa::fill16_srcover");
    else if (srcover)
        bind(set.srcoverAA32, "pipelineV2 -> SolidAa::fill32_srcover");
    else if (depth16)
        bind(set.darkenAA16, "pipelineV2 -> SolidAa::fill16_darken");
    else
        bind(set.darkenAA32, "pipelineV2 -> SolidAa::fill32_darken");
    set.context2D.generator = &set.generatorAA;
    return &set.solidAA;
}

} // namespace

// Copies what selectPipeline needs out of the line, so that the choice can be made from the key
// alone. The width is that of the first point, in quarters: a stored 10 becomes 2.5. An empty line
// leaves the key's default width.
StrokeRenderer::PipelineKey StrokeRenderer::PipelineKey::fromLine(const Line &line, int mode)
{
    PipelineKey key;
    key.tool = line.tool();
    key.color = line.color;
    key.argbCode = line.argbCode;
    if (!line.points.isEmpty()) {
        const LinePoint first = line.points.front();
        key.width = static_cast<float>(first.width) / 4.0f;
    }
    key.mode = mode;
    return key;
}

StrokeRenderer::ActivePipeline StrokeRenderer::Impl::selectPipeline(const PipelineKey &key)
{
    using Quill::CapNone;
    using Quill::CapRound;
    using Quill::CapSquare;
    using Quill::JoinBevel;
    using Quill::JoinRound;

    ActivePipeline selection;
    const auto tool = static_cast<Line::Tool>(key.tool);
    // Resolved from the palette now; a palette set later does not recolour a pipeline that is
    // already selected.
    const std::uint32_t colour
        = strokeColor(palette, tool, static_cast<Line::Color>(key.color), key.argbCode);
    strokev2::PipelineSet &set = pipelines;
    const LineToolRow *row = lineTool(tool);
    // A tool without a row in the table is treated like a painted one and gets no pipeline.
    switch (row ? row->pipeline : LinePipeline::Painted) {
    case LinePipeline::GreySolid:
        // The first brush has a pipeline only in grey; in any other colour it is painted.
        if (key.color != Line::Gray)
            return selection;
        [[fallthrough]];
    case LinePipeline::Solid:
        selection.pipeline = prepareSolid(set, target, colour);
        // The same test as in prepareSolid, so the styles land on the context it has just bound;
        // the two have to change together.
        if (target.antialiasing)
            setStyles(set.context2D, JoinRound, CapRound);
        else
            setStyles(set.contextNoop, JoinRound, CapRound);
        break;
    case LinePipeline::Highlighter: {
        selection.pipeline
            = prepareHighlighter(set, target, colour, key.color == Line::HighlighterGray);
        // Only the tool Line::Highlighter gets square ends; other tools in this row end flush with
        // their last point.
        const std::uint8_t cap = tool == Line::Highlighter ? CapSquare : CapNone;
        if (target.antialiasing)
            setStyles(set.context2D, JoinBevel, cap);
        else
            setStyles(set.contextNoop, JoinBevel, cap);
        break;
    }
    case LinePipeline::Ants:
        // The one pipeline here that takes the width from the key; for the others it plays no part
        // in the selection.
        set.ants.prepare(key.width);
        setStyles(set.context2D, JoinRound, CapRound);
        selection.pipeline = &set.ants;
        break;
    case LinePipeline::Pencil: {
        // The grain is anchored to the page: its origin is where the scene origin lands.
        const QPointF origin = target.transform.map(QPointF(0, 0));
        set.pencil.prepare(premultiplyArgb(colour), static_cast<float>(origin.x()),
                           static_cast<float>(origin.y()));
        setStyles(set.context4D, JoinRound, CapRound);
        selection.pipeline = &set.pencil;
        break;
    }
    case LinePipeline::Ballpoint:
        set.ballpoint.prepare(premultiplyArgb(colour));
        setStyles(set.context2D, JoinRound, CapRound);
        selection.pipeline = &set.ballpoint;
        break;
    case LinePipeline::MaskedEraser:
        set.eraser.prepare(target.eraserMarking);
        setStyles(set.contextNoop, JoinRound, CapRound);
        // The cast hands over the eraser as its base pipeline type, the pointer type the selection
        // stores for it.
        selection.pipeline = static_cast<strokev2::Pipeline<Quill::VaryingNoop> *>(&set.eraser);
        break;
    case LinePipeline::ShadingMarker:
        // The mode reaches a pipeline only here, so two keys that differ in mode alone matter just
        // for the shading marker.
        set.shader.prepare(premultiplyArgb(colour), static_cast<std::uint32_t>(key.mode));
        setStyles(set.contextNoop, JoinRound, CapRound);
        selection.pipeline = &set.shader;
        break;
    case LinePipeline::Painted:
        return selection;
    }
    // Reached only with a pipeline chosen; the painted cases have returned by now and are not
    // counted as setups.
    selection.engaged = true;
    ++pipelineSetups;
    return selection;
}

// Ends the stroke of the active pipeline. The flush comes before clearBuffers() because it may
// still draw from what the stroke has gathered. Clearing engaged makes a second call do nothing,
// so cleanup() can call this whether or not the stroke was flushed already.
void StrokeRenderer::Impl::flushPipeline()
{
    if (!active.engaged)
        return;
    // Every kind's flush slot does what its flush owes: the context's finish, and for the
    // ants their marks, for the shading marker the composition.
    std::visit([](auto *pipeline) { pipeline->flush(); }, active.pipeline);
    active.engaged = false;
    pipelines.clearBuffers();
}

StrokeRenderer::ActivePipeline StrokeRenderer::selectPipeline(const PipelineKey &key)
{
    return d->selectPipeline(key);
}

void StrokeRenderer::flushPipeline()
{
    d->flushPipeline();
}
