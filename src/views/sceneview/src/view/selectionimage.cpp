/*
 * Renders the selected items of one page layer into an image and paints that image over the whole
 * item. updateImage() works on the page's scene under the page lock and replaces the stored image
 * after unlocking.
 */
#include "sceneview/selectionimage.h"

#include "view/view-log.h"

#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"
#include "worker/documentworker.h"

#include <QPainter>

SelectionImage::SelectionImage(QQuickItem *parent) : QQuickPaintedItem(parent) { }

void SelectionImage::setLightThemed(bool lightThemed)
{
    if (lightThemed == m_lightThemed)
        return;
    // The theme is read while updateImage() renders, so an image made earlier keeps its colours.
    m_lightThemed = lightThemed;
    Q_EMIT lightThemedChanged();
}

void SelectionImage::updateImage(DocumentWorker *worker, int page, int layer, QRectF sceneRect,
                                 QTransform previewTransform)
{
    if (!worker || page < 0 || layer < 0) {
        LOG_WARNING(lcSceneView, "invalid input to SelectionImage::updateImage()");
        return;
    }
    // Past the last page there is no page, and a page that was never loaded has no scene
    // (reading it would end the process): no image then.
    const std::shared_ptr<Page> pageObject = worker->pageAt(page);
    if (!pageObject) {
        LOG_WARNING(lcSceneView, "invalid input to SelectionImage::updateImage()");
        return;
    }
    // Held from the first look at the scene until rendering is done. The early returns below
    // therefore unlock before they leave.
    pageObject->lock();
    if (!pageObject->hasScene()) {
        pageObject->unlock();
        LOG_WARNING(lcSceneView, "invalid input to SelectionImage::updateImage()");
        return;
    }
    Scene &scene = pageObject->scene();
    if (layer >= scene.layerCount()) {
        pageObject->unlock();
        LOG_WARNING(lcSceneView, "invalid layer to SelectionImage::updateImage() {}", layer);
        return;
    }
    // Rounds outwards to whole units: a 5 x 5 rectangle at (10.4, 20.6) becomes 6 x 6 at (10, 20).
    const QRect rect = sceneRect.toAlignedRect();
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    {
        SceneRenderContext context;
        context.targetImage = &image;
        context.fillColor = Qt::transparent;
        context.targetRect = image.rect();
        context.colorTheme
            = m_lightThemed ? SceneRenderContext::LightTheme : SceneRenderContext::DeviceTheme;
        // The left factor applies first: the preview transform maps a point, then the shift brings
        // the corner of rect to pixel (0, 0).
        context.transform = previewTransform * QTransform::fromTranslate(-rect.x(), -rect.y());
        context.drawSelectedItems = true;
        context.drawUnselectedItems = false;
        // An empty rectangle gives a null image, which cannot be drawn into; it still replaces the
        // stored one below.
        if (!image.isNull()) {
            context.begin();
            if (const auto node = scene.tree().findNode(scene.layerIdAt(layer)))
                node->paint(context);
            context.end();
        }
    }
    pageObject->unlock();
    m_image = image;
}

void SelectionImage::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}
