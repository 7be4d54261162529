#include "scene/render/scenerendercontext.h"

#include "pestd/assert.h"

#include <QPainter>
#include <QRegion>

void SceneRenderContext::allocateImage(int width, int height, QImage::Format format)
{
    ownedImage = QImage(width, height, format);
    targetImage = &ownedImage;
}

void SceneRenderContext::setTransform(const QTransform &newTransform)
{
    transform = newTransform;
    if (m_strokeRenderer)
        m_strokeRenderer->setTransform(transform);
}

void SceneRenderContext::begin()
{
    PESTD_ASSERT(targetImage != nullptr, "render pass without a target image");
    timer.start();
    sceneRect = transform.inverted().mapRect(QRectF(targetRect));

    // The old renderer must let go of its painter before a new one opens the same image.
    m_strokeRenderer.reset();
    m_strokeRenderer.emplace(*targetImage, transform, targetRect);
    m_strokeRenderer->setPalette(palette);
    m_strokeRenderer->setAntialiasing(antialiasing);
    m_strokeRenderer->setShadingDither(rendererOption);

    if (baseImage.isNull()) {
        m_strokeRenderer->fillRect(targetRect, fillColor);
        return;
    }
    QPainter *p = m_strokeRenderer->painter();
    if (!p->isActive())
        return;
    // The base image is already in target pixels; where it does not reach, the page is
    // white whatever the fill colour.
    p->save();
    p->resetTransform();
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRegion uncovered = QRegion(targetRect).subtracted(QRegion(baseImage.rect()));
    for (const QRect &rect : uncovered)
        p->fillRect(rect, Qt::white);
    p->drawImage(QPoint(0, 0), baseImage);
    p->restore();
}

StrokeRenderer &SceneRenderContext::strokeRenderer()
{
    PESTD_ASSERT(m_strokeRenderer.has_value(), "stroke renderer used outside a render pass");
    return *m_strokeRenderer;
}
