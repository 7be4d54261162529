#include "scene/scenerendercontext-strokerenderer.h"

#include <QPainter>

StrokeRenderer::StrokeRenderer(QImage &target, const QTransform &transform, QRect clip)
    : m_target(&target), m_transform(transform), m_clip(clip)
{ }

StrokeRenderer::~StrokeRenderer()
{
    flushPipeline();
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

QPainter *StrokeRenderer::painter()
{
    if (!m_painter) {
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
    // The plain strokes are drawn at once; only the pipeline's settings end here.
    m_pipelineActive = false;
}

void StrokeRenderer::holdTargetCopy()
{
    if (!m_target->isNull())
        m_targetCopy = m_target->copy();
}
