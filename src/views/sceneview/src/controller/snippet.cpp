/*
 * Makes the picture in two steps: renderSceneArea draws the area with SnippetRenderConfig's
 * settings, then cutOut clips it to the stroke's polygon and trims it with opaqueBounds. Each step
 * answers null for input it cannot use and cutOut takes a null image, so a caller can chain them
 * and test only the last result. Both steps need the same area, since its top left maps scene
 * points to pixels.
 */
#include "snippet.h"

#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

void SnippetRenderConfig::configureForeignLayer(scene::ForeignLayerRenderRequest &request) const
{
    request.option.reset();
}

void SnippetRenderConfig::configureContext(SceneRenderContext &context) const
{
    context.antialiasing = true;
    context.rendererOption = false;
    context.drawSelectedItems = false;
    context.drawUnselectedItems = true;
    context.drawTextSelection = false;
    context.drawTemplate = true;
    context.drawRootText = true;
    context.colorTheme = SceneRenderContext::LightTheme;
    context.fillColor = Qt::white;
}

namespace snippet {

QImage renderSceneArea(Scene *scene, const QRect &area)
{
    if (!scene || area.isEmpty())
        return {};
    // The centre comes from the QRectF because QRect's own is rounded to whole numbers: 201 by 100
    // at (50, 30) centres on (150.5, 80).
    const scene::renderer::Viewport viewport(area.size(), QRectF(area).center(), 1.0);
    const SnippetRenderConfig config;
    const scene::renderer::TilePtr tile = scene::renderer::Renderer::renderSegment(
        scene, viewport, area.size(), {QRectF(area)}, &config);
    if (!tile)
        return {};
    return tile->image.copy(0, 0, area.width(), area.height());
}

QRect opaqueBounds(const QImage &image)
{
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return {};
    // The edges start inverted, so the first visible pixel sets all four, and right stays -1 when
    // there is none.
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is the top byte: up to 0x00ffffff it is 0 whatever the colour, and 0x01000000
            // is the first value that counts.
            if (row[x] <= 0x00ffffffu)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // Both corners are inclusive, so a single pixel at (3, 4) gives a 1 by 1 rectangle.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage cutOut(const QImage &rendered, const Line &stroke, const QPointF &areaTopLeft)
{
    if (rendered.isNull())
        return {};
    QImage clipped(rendered.size(), QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    QPolygonF polygon;
    // With the area at (50, 30), the scene point (60, 45) becomes pixel (10, 15).
    for (const LinePoint &point : stroke.points)
        polygon.append(QPointF(point.x, point.y) - areaTopLeft);
    QPainterPath path;
    // Two points enclose nothing: the path stays empty and nothing is drawn.
    if (polygon.size() >= 3) {
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    {
        // The scope ends the painter before opaqueBounds reads the image.
        QPainter painter(&clipped);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(path);
        painter.drawImage(0, 0, rendered);
    }
    const QRect bounds = opaqueBounds(clipped);
    if (bounds.isEmpty())
        return {};
    return clipped.copy(bounds);
}

} // namespace snippet
