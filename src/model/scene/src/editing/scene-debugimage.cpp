/*
 * Paints part of a scene, or all of it with a margin, into an image and then puts guide lines and
 * a white ground behind the result.
 */
#include "scene/editing/scene-debugdump.h"

#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"

#include <QPainter>
#include <QPen>

namespace scene::debug {

QImage renderImage(Scene &scene, std::optional<QRectF> area)
{
    const QRectF wanted = area ? *area : scene.boundingRect().adjusted(-20, -20, 20, 20);
    // Rounds outwards to whole pixels: an x range of -9.5 to 130.5 becomes -10 to 131, 141 wide.
    const QRect region = wanted.toAlignedRect();
    if (region.isEmpty())
        return {};

    SceneRenderContext context;
    context.allocateImage(region.width(), region.height(), QImage::Format_ARGB32_Premultiplied);
    // Moves the region's top left corner to pixel 0, 0.
    context.setTransform(QTransform::fromTranslate(-region.x(), -region.y()));
    context.fillColor = Qt::transparent;
    context.targetRect = QRect(QPoint(0, 0), region.size());
    scene.render(context);
    QImage image = *context.targetImage;

    // Destination-over: the outlines and the white go behind what the scene painted.
    QPainter painter(&image);
    painter.setTransform(context.transform);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    const QColor outline(180, 180, 180);
    painter.setPen(outline);
    painter.drawRect(QRectF(-702, 0, 1404, 1872));
    painter.drawRect(QRectF(-936, 0, 1872, 1404));
    painter.setPen(QPen(outline, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(0, 0), QPointF(0, 1872));
    // The white fill comes last: in destination-over mode it shows only through pixels not yet
    // opaque, and done earlier it would hide the outlines.
    painter.fillRect(QRectF(region), Qt::white);
    painter.end();
    return image;
}

} // namespace scene::debug
