/*
 * Draws strokes and flat fills into a caller's image through one QPainter made on first use. A
 * stroke's tool, colour and width are first copied into m_pipeline, and the points are then drawn
 * with those settings, so several lines can share one setup. Antialiasing and transform are stored
 * and also passed on to a running painter, so they can be set before or after drawing starts.
 */
#include "scene/scenerendercontext-strokerenderer.h"

#include "scene/line.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

StrokeRenderer::StrokeRenderer(QImage &target, const QTransform &transform, QRect clip)
    : m_target(&target), m_transform(transform), m_clip(clip)
{ }

StrokeRenderer::~StrokeRenderer()
{
    // The painter is ended on the caller's image, so that image must outlive this object.
    flushPipeline();
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

QPainter *StrokeRenderer::painter()
{
    if (!m_painter) {
        // Stored before begin is tried: if begin fails, the inactive painter is kept and later
        // calls do not try again.
        m_painter = std::make_unique<QPainter>();
        // A null image has no paint engine; the painter then stays inactive and every
        // drawing through it is dropped.
        if (!m_target->isNull() && m_painter->begin(m_target)) {
            m_painter->setRenderHint(QPainter::Antialiasing, m_antialiasing);
            // The clip is in target pixels: set before the transform.
            m_painter->setClipRect(m_clip);
            m_painter->setTransform(m_transform);
        }
    }
    return m_painter.get();
}

void StrokeRenderer::fillRect(QRect rect, QColor colour)
{
    const QRect area = rect.intersected(m_target->rect()).intersected(m_clip);
    if (area.isEmpty())
        return;
    QPainter *p = painter();
    if (!p->isActive())
        return;
    // The rectangle is in target pixels, so the scene transform is taken off until restore. Source
    // mode replaces the old pixels, alpha included, where the default mode would blend.
    p->save();
    p->resetTransform();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(area, colour);
    p->restore();
}

void StrokeRenderer::setAntialiasing(bool on)
{
    m_antialiasing = on;
    if (m_painter && m_painter->isActive())
        m_painter->setRenderHint(QPainter::Antialiasing, on);
}

void StrokeRenderer::setTransform(const QTransform &transform)
{
    m_transform = transform;
    if (m_painter && m_painter->isActive())
        m_painter->setTransform(transform);
}

void StrokeRenderer::flushPipeline()
{
    // The plain strokes are drawn at once: nothing is pending, and the pipeline's settings
    // stay in force for further lines of its group.
}

void StrokeRenderer::holdTargetCopy()
{
    // copy() has pixels of its own, so later strokes do not show in it. A null target leaves an
    // earlier copy in place.
    if (!m_target->isNull())
        m_targetCopy = m_target->copy();
}

void StrokeRenderer::drawLine(const Line &line)
{
    flushPipeline();
    setUpPipeline(line);
    strokeLine(line);
}

void StrokeRenderer::drawLineInPipeline(const Line &line)
{
    // With a pipeline active, this line gives only its points; its own tool, colour and width are
    // ignored.
    if (!m_pipelineActive)
        setUpPipeline(line);
    strokeLine(line);
}

void StrokeRenderer::setUpPipeline(const Line &line)
{
    m_pipeline.tool = line.tool();
    if (line.color == Line::ArgbCode)
        m_pipeline.colour = QColor::fromRgba(line.argbCode);
    else if (line.color >= 0 && line.color < Line::LastColor)
        m_pipeline.colour = QColor::fromRgba(m_palette[static_cast<std::size_t>(line.color)]);
    else
        m_pipeline.colour = QColor::fromRgba(m_palette[Line::Black]);
    // The first point's width serves the whole stroke and the lines that reuse this setup.
    m_pipeline.width = line.points.isEmpty() ? 0.0 : line.points.front().widthValue();
    m_pipelineActive = true;
    ++m_pipelineSetups;
}

void StrokeRenderer::strokeLine(const Line &line)
{
    if (m_target->isNull() || line.points.isEmpty())
        return;
    QPainter *p = painter();
    if (!p->isActive())
        return;
    QBrush brush(m_pipeline.colour);
    if (m_pipeline.tool == Line::Eraser && holdsTargetCopy()) {
        // The copy is in target pixels, the stroke in scene units.
        brush = QBrush(m_targetCopy);
        // The painter applies m_transform to the brush as well, so the inverse cancels it. At
        // scale 2, copy pixel (100, 40) goes to scene point (50, 20) and is painted back at (100,
        // 40).
        brush.setTransform(m_transform.inverted());
    }
    p->setPen(QPen(brush, m_pipeline.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    const QPolygonF polygon = line.toPolygon(1.0);
    // One point gives a polyline no segment to draw; drawPoint with the round cap leaves a dot.
    if (polygon.size() == 1)
        p->drawPoint(polygon.front());
    else
        p->drawPolyline(polygon);
}
