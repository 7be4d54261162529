#include "render/strokerenderer-impl.h"

#include "pestd/assert.h"

namespace {

strokev2::PointSample pointSampleOf(const LinePoint &point)
{
    strokev2::PointSample sample;
    sample.x = point.x;
    sample.y = point.y;
    sample.speed = point.speed;
    sample.width = point.width;
    sample.direction = point.dir;
    sample.pressure = point.press;
    return sample;
}

} // namespace

void StrokeRenderer::Impl::feedPoint(const LinePoint &point, float offset)
{
    PESTD_ASSERT(active.engaged, "a point fed without a selected pipeline");
    const strokev2::PointSample sample = pointSampleOf(point);
    const QPointF mapped = target.pageTransform.map(
        QPointF(static_cast<double>(sample.x), static_cast<double>(sample.y)));
    const auto x = static_cast<float>(mapped.x());
    const auto y = static_cast<float>(mapped.y());
    const float width = static_cast<float>(sample.width) * 0.25f * target.scale + offset;
    std::visit([&](auto *pipeline) { pipeline->addPoint(x, y, width, sample); }, active.pipeline);
}

void StrokeRenderer::Impl::feedLine(const Line &line)
{
    PESTD_ASSERT(active.engaged, "a line fed without a selected pipeline");
    const float length = startLength(line);
    // A whole line shows only once it is drawn: its context may gather it into one outline.
    std::visit(
        [length](auto *pipeline) {
            pipeline->context->length = length;
            pipeline->context->outlines = true;
        },
        active.pipeline);
    const float offset = widthOffset();
    for (const LinePoint &point : line.points)
        feedPoint(point, offset);
    // Each kind's end of a stroke: the caps and the context's reset, the ants' marks; the
    // shading marker's composition waits for the flush.
    std::visit(
        [](auto *pipeline) {
            pipeline->endStroke();
            pipeline->context->outlines = false;
        },
        active.pipeline);
}

void StrokeRenderer::Impl::feedNewestPoint(const Line &line)
{
    feedPoint(line.points.back(), widthOffset());
}

void StrokeRenderer::Impl::drawLine(const Line &line, int mode)
{
    if (mode == 1) {
        flushPipeline();
        active = selectPipeline(PipelineKey::fromLine(line, 1));
        if (drawable() && !line.points.isEmpty()) {
            if (active.engaged)
                feedLine(line);
            else
                renderByTool(line, 1);
        }
        flushPipeline();
        return;
    }
    if (!drawable() || line.points.isEmpty())
        return;
    if (line.points.size() == 1) {
        // The renderer of a live line is made for that line: nothing to flush before it.
        active = selectPipeline(PipelineKey::fromLine(line, mode));
        if (!active.engaged) {
            renderByTool(line, mode);
            return;
        }
        const float length = startLength(line);
        std::visit([length](auto *pipeline) { pipeline->context->length = length; },
                   active.pipeline);
    }
    if (active.engaged)
        feedNewestPoint(line);
    else
        renderByTool(line, mode);
}

void StrokeRenderer::Impl::beginRun(const Line &line)
{
    flushPipeline();
    active = selectPipeline(PipelineKey::fromLine(line, 1));
    if (!drawable() || line.points.isEmpty())
        return;
    if (active.engaged)
        feedLine(line);
    else
        renderByTool(line, 1);
}

void StrokeRenderer::Impl::drawRunLine(const Line &line)
{
    // A run whose pipeline was flushed (by a flush before an item that is not a line) would
    // otherwise reach the per-tool painting, which has nothing for the tools with pipelines:
    // such a line starts the run again.
    if (!active.engaged) {
        beginRun(line);
        return;
    }
    if (!drawable() || line.points.isEmpty())
        return;
    feedLine(line);
}

void StrokeRenderer::drawLine(const Line &line, int mode)
{
    d->drawLine(line, mode);
}

void StrokeRenderer::beginRun(const Line &line)
{
    d->beginRun(line);
}

void StrokeRenderer::drawRunLine(const Line &line)
{
    d->drawRunLine(line);
}
