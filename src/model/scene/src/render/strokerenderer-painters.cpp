/*
 * Draws a line by walking its points directly instead of going through a selected pipeline; the
 * tool, and for the first brush also the colour, decides which routine runs. The first brush
 * paints with QPainter in page cells, while the eraser and the two v2 tools share
 * feedLegacyContext, which passes points to a stroke context. Mode 1 draws the whole line in one
 * call; any other mode adds only its newest part. The eraser and v2 contexts outlive the call, so
 * a live line has to be fed point by point and in order, and cleanup() finishes it.
 */
#include "render/strokerenderer-impl.h"

#include "scene/render/strokecolor.h"

#include "shared/log.h"
#include "strokev2/brush-textures.h"
#include "strokev2/log.h"
#include "strokev2/pixel-format.h"
#include "strokev2/pixie.h"

#include <QBitmap>
#include <QDebug>

#include <algorithm>
#include <numbers>

namespace {

using strokev2::smoothStep;
using strokev2::strokeLog;

const std::array<QBitmap, 4> &brushBitmaps()
{
    // A function-local static: built once even when render threads reach it together.
    static const std::array<QBitmap, 4> bitmaps = [] {
        std::array<QBitmap, 4> out;
        for (int i = 0; i < 4; ++i)
            out[static_cast<std::size_t>(i)]
                = QBitmap::fromImage(QImage(strokev2::brushBitmapPath(i)));
        return out;
    }();
    return bitmaps;
}

// The index of the first point away from point 0, or -1 when every point lies there.
int firstDistinctPoint(const Line &line)
{
    const int count = line.pointCount();
    // For (5,5), (5,5), (7,5) the result is 2; an empty line gives -1 too.
    if (count == 0)
        return -1;
    const LinePoint first = line.points.front();
    for (int i = 1; i < count; ++i) {
        const LinePoint p = line.points[i];
        if (p.x != first.x || p.y != first.y)
            return i;
    }
    return -1;
}

float speedQuarters(const LinePoint &point)
{
    return static_cast<float>(point.speed) / 4.0f;
}

} // namespace

QPen StrokeRenderer::setupBrushPen(const Line &line, const LinePoint &point)
{
    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    const std::array<QBitmap, 4> &bitmaps = brushBitmaps();
    if (speedQuarters(point) > 20.0f) {
        // Fast strokes break up into bristles, turned with the stroke's direction.
        QBrush brush(bitmaps[strokev2::textureIndex(point.x, point.y)]);
        // A full turn is 255 steps: a dir of 51 becomes 0.4 pi, or 72 degrees.
        brush.setTransform(QTransform().rotateRadians(static_cast<double>(point.dir) * 2.0
                                                      * std::numbers::pi / 255.0));
        pen.setBrush(brush);
    }
    if (line.color == Line::White)
        pen.setColor(Qt::white);
    const float widest = line.maxStrokeWidth(1.0f);
    const auto pointWidth = static_cast<float>(point.width / 4);
    // The lower bound is applied last and wins: a point width of 40 gives 10, a cap of 6 lowers
    // that to 6, and a cap of 1 still ends at 2.
    pen.setWidthF(std::max(2.0f, std::min(widest, pointWidth)));
    return pen;
}

void StrokeRenderer::Impl::renderByTool(const Line &line, int mode)
{
    if (!drawable())
        return;
    switch (line.tool()) {
    case Line::Paintbrush:
        if (line.color != Line::Gray) {
            renderPaintBrush(line, mode);
            return;
        }
        // A grey first brush ends at the warning below; selectPipeline has a solid pipeline for
        // it.
        break;
    case Line::Pencil:
        renderTextureMask(line, mode, "renderPencil");
        return;
    case Line::SharpPencil:
        renderTextureMask(line, mode, "renderSharpPencil");
        return;
    case Line::Ballpoint:
    case Line::Undefined:
        renderTextureMask(line, mode, "renderBallPoint");
        return;
    case Line::Marker:
        renderTextureMask(line, mode, "renderMarker");
        return;
    case Line::Eraser:
        renderEraserSolid(line, mode);
        return;
    case Line::Paintbrushv2:
    case Line::Markerv2:
        renderGrain(line, mode);
        return;
    default:
        break;
    }
    QString tool;
    QDebug(&tool).nospace() << line.tool();
    LOG_WARNING(strokeLog, "unhandled tool: {}", tool);
}

void StrokeRenderer::Impl::renderPaintBrush(const Line &line, int mode)
{
    const int count = line.pointCount();
    if (count < 2)
        return;
    // The callback runs once for each cell it is given, repeating the same segments while the cell
    // image cuts off what lies outside.
    paintInPageCells(line.boundingRect(), [&](QPainter &p, const QRectF &) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The segment between the first two points is never painted; a live line adds only
        // its newest segment.
        for (int i = mode == 1 ? 2 : std::max(2, count - 1); i < count; ++i) {
            // With five points, mode 1 draws the segments 1-2, 2-3 and 3-4, and a live call only
            // 3-4; with two points nothing is drawn.
            const LinePoint to = line.points[i];
            const LinePoint from = line.points[i - 1];
            p.setPen(setupBrushPen(line, to));
            p.drawLine(QPointF(to.x, to.y), QPointF(from.x, from.y));
        }
    });
}

// Leading points on one spot are skipped except the last of them, b, where the stroke begins. For
// A, A, B, C, s is 2 and b is 1: mode 1 moves to the second A, runs through B and C and finishes.
// Live, the call that adds B moves to A, draws to B and adds the start cap; the call that adds C
// only extends the stroke to C.
template<class Context, class PointParameters>
void StrokeRenderer::Impl::feedLegacyContext(Context &stroke, const Line &line, int mode,
                                             PointParameters &&parameters)
{
    const int s = firstDistinctPoint(line);
    if (s < 0)
        return;
    const int last = line.pointCount() - 1;
    const int b = s - 1;
    const int start = (mode == 1 || s == last) ? b : last;
    auto &context = stroke.context;
    for (int i = start; i <= last; ++i) {
        const LinePoint point = line.points[i];
        // Called before the point is passed on, so that the width and threshold it sets are in
        // place for that moveTo or lineTo.
        parameters(point);
        const QPointF mapped = target.pageTransform.map(
            QPointF(static_cast<double>(point.x), static_cast<double>(point.y)));
        const auto x = static_cast<float>(mapped.x());
        const auto y = static_cast<float>(mapped.y());
        if (i == b)
            context.moveTo(x, y);
        else
            context.lineTo(x, y);
    }
    if (mode == 1)
        context.finish();
    else if (start == b)
        context.drawStartCap();
}

void StrokeRenderer::Impl::renderEraserSolid(const Line &line, int mode)
{
    LOG_DEBUG(strokeLog, "renderEraserSolid: pointCount={}, mode={}, color={}", line.pointCount(),
              mode, static_cast<int>(line.color));
    // Created once and kept, because the next live call continues from the point this context
    // reached last.
    if (!eraserContext) {
        eraserContext = std::make_unique<strokev2::EraserContext>(target);
        eraserContext->context.joinStyle = Quill::JoinRound;
        eraserContext->context.capStyle = Quill::CapRound;
    }
    strokev2::FillEraserSolid &fill = eraserContext->raster.fill;
    fill.erase32 = eraser32;
    fill.erase16 = eraser16;
    // Only a background of the target's own shape can be read pixel for pixel.
    const bool fits = !background.isNull() && background.size() == target.image->size()
        && background.depth() == target.depth;
    // Set again on each call, so that a background captured since the last segment is picked up
    // and the pointer into the replaced image is dropped.
    fill.background = fits ? background.constBits() : nullptr;
    fill.backgroundBytesPerLine = fits ? background.bytesPerLine() : 0;
    const float scale = target.scale;
    auto &context = eraserContext->context;
    feedLegacyContext(*eraserContext, line, mode, [&](const LinePoint &point) {
        context.width = static_cast<float>(point.width) * 0.25f * scale;
    });
}

void StrokeRenderer::Impl::renderGrain(const Line &line, int mode)
{
    const bool brush = line.tool() == Line::Paintbrushv2;
    LOG_DEBUG(strokeLog, "{}: pointCount={}, mode={}, color={}",
              brush ? "renderPaintBrush_v2" : "renderMarker_v2", line.pointCount(), mode,
              static_cast<int>(line.color));
    std::unique_ptr<strokev2::GrainContext> &stroke = brush ? paintbrushContext : markerContext;
    if (!stroke) {
        stroke = std::make_unique<strokev2::GrainContext>(target);
        stroke->context.joinStyle = Quill::JoinRound;
        stroke->context.capStyle = Quill::CapRound;
    }
    const float scale = target.scale;
    // The widths below are multiplied by scale, and dividing here offsets that: at scale 2 the
    // factors are 0.01 and 0.75.
    stroke->generator.lengthScale = 0.02f / scale;
    stroke->generator.widthScale = 1.5f / scale;
    const std::uint32_t colour = lineColorArgb(palette, line);
    stroke->raster.fill.colour32 = colour;
    stroke->raster.fill.colour16 = qzgfx::pixie::argb32_to_rgb565(colour);
    // Has to precede the first point; a live stroke goes on with the length its context already
    // holds.
    if (mode == 1)
        stroke->context.length = startLength(line);

    auto &context = stroke->context;
    auto &generator = stroke->generator;
    if (brush) {
        // The brush narrows and thins out with speed; without pressure it leaves no ink.
        feedLegacyContext(*stroke, line, mode, [&](const LinePoint &point) {
            // Where both speed steps reach 1, the width is down to 70 percent and the threshold,
            // at full pressure, to 255 - 135 = 120.
            const float speed = speedQuarters(point);
            context.width = static_cast<float>(point.width) * 0.25f * scale
                * (1.0f - 0.3f * smoothStep(speed, 5.0f, 50.0f));
            generator.threshold = (255.0f - 135.0f * smoothStep(speed, 5.0f, 30.0f))
                * smoothStep(point.pressureValue(), 0.0f, 0.7f);
        });
    } else {
        feedLegacyContext(*stroke, line, mode, [&](const LinePoint &point) {
            context.width = static_cast<float>(point.width) * 0.25f * scale;
            generator.threshold
                = (1.0f - 0.4f * smoothStep(speedQuarters(point), 3.0f, 100.0f)) * 255.0f;
        });
    }
}

void StrokeRenderer::renderByTool(const Line &line, int mode)
{
    d->renderByTool(line, mode);
}
