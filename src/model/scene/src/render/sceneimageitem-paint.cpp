/*
 * Paints a picture item into its bounds, or a framed placeholder when no picture can be loaded.
 * The item's own transform is put on top of the painter's, and a scope guard undoes this and the
 * other painter changes on return. The placeholder is rendered once and shared by later calls.
 */
#include "scene/model/sceneitem-image.h"
#include "scene/render/scenerendercontext.h"

#include "pestd/scope_guard.h"

#include <QPainter>
#include <QPen>
#include <QSvgRenderer>

#include <cmath>

namespace {

// Drawn where a picture cannot be had, as many page units wide and high as it has pixels.
const QImage &missingImagePlaceholder()
{
    // Built on first use and kept for the life of the process; a failed load is kept too, as a
    // null image, leaving just the frame.
    static const QImage placeholder = [] {
        QSvgRenderer renderer(QStringLiteral(":/images/missing_image.svg"));
        if (!renderer.isValid())
            return QImage();
        QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }();
    return placeholder;
}

} // namespace

void SceneImageItem::paint(SceneRenderContext &context)
{
    if (!context.hasStrokeRenderer())
        return;
    QPainter *painter = context.painter();
    if (painter == nullptr)
        return;
    painter->save();
    const pestd::scope_guard restore([painter] { painter->restore(); });
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setTransform(bounds.transform, true);
    const QImage picture = loadPicture();
    if (!picture.isNull())
        painter->drawImage(bounds.rect, picture);
    else
        paintPlaceholder(*painter);
}

void SceneImageItem::paintPlaceholder(QPainter &painter) const
{
    QPen pen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen stays one pixel wide whatever the scale of the transform.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF &rect = bounds.rect;
    painter.drawRect(rect);

    const QImage &placeholder = missingImagePlaceholder();
    if (placeholder.isNull())
        return;
    const QTransform &t = bounds.transform;
    // Lengths of the transformed unit vectors, which give the scale along each axis even when the
    // item is rotated.
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    if (sx == 0 || sy == 0)
        return;
    // Dividing cancels the item's scale: 100 pixels at sx = 2 become 50 local units, which map
    // back to 100 page units.
    QSizeF size(placeholder.width() / sx, placeholder.height() / sy);
    // Shrinks only when it does not fit: 100 by 100 in a 40 by 80 box becomes 40 by 40.
    if (rect.width() < size.width() || rect.height() < size.height())
        size = size.scaled(rect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(rect.center());
    painter.drawImage(target, placeholder);
}
