/*
 * Places a picture on the page by a rectangle and a transform, and paints, hit-tests and moves it
 * through that pair. Moving changes only the transform, so the corners on the page are worked out
 * from both whenever they are needed. Painting asks for the picture to be loaded, while the region
 * test makes do with what is already decoded. The region of visible pixels is computed on first
 * need and then kept, also by copies.
 */
#include "scene/model/sceneitem-image.h"

#include "model/imagequad.h"
#include "scene/render/scenerendercontext.h"
#include "serialization/item-codec-log.h"

#include "shared/log.h"

#include "pestd/scope_guard.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Drawn where a picture cannot be had, as many page units wide and high as it has pixels.
const QImage &missingImagePlaceholder()
{
    // Built on the first call and kept, even when the resource did not load, so callers have to
    // check for a null image.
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

using PlacedQuad = ImageCorners;

PlacedQuad placedQuad(const ImageBounds &bounds)
{
    const QRectF &rect = bounds.rect;
    // The corners go round the rectangle in order, so neighbours in the array share an edge;
    // rectIntersectsQuad relies on this when it takes differences.
    return {bounds.transform.map(rect.topLeft()), bounds.transform.map(rect.topRight()),
            bounds.transform.map(rect.bottomRight()), bounds.transform.map(rect.bottomLeft())};
}

// Overlap of the projections onto axis; touching intervals do not overlap.
bool projectionsOverlap(const ImageCorners &a, const ImageCorners &b, QPointF axis)
{
    const auto [aMin, aMax] = quadCornerProjectionRange(axis, a);
    const auto [bMin, bMax] = quadCornerProjectionRange(axis, b);
    return aMax > bMin && bMax > aMin;
}

// A separating-axis test: the quad's axis-aligned bounds, then the normals of its first
// two edges. The rectangle's corners are QRect's, right = left + width - 1.
bool rectIntersectsQuad(const QRect &rect, const PlacedQuad &quad)
{
    // A rectangle at x 10 with width 5 thus projects to 10 to 14, and a quad that begins at 14
    // only touches it.
    const ImageCorners corners = {QPointF(rect.topLeft()), QPointF(rect.topRight()),
                                  QPointF(rect.bottomRight()), QPointF(rect.bottomLeft())};
    if (!projectionsOverlap(corners, quad, QPointF(1, 0))
        || !projectionsOverlap(corners, quad, QPointF(0, 1)))
        return false;
    // Under an affine transform opposite sides stay parallel, so the normals of two neighbouring
    // edges stand for all four.
    for (int edge = 0; edge < 2; ++edge) {
        const QPointF along = quad[edge + 1] - quad[edge];
        if (!projectionsOverlap(corners, quad, QPointF(-along.y(), along.x())))
            return false;
    }
    return true;
}

} // namespace

SceneImageItem::SceneImageItem() : SceneItem(SceneItem::Image) { }

SceneImageItem::SceneImageItem(const crdt::LwwRegister<QUuid> &image, const ImageBounds &placement,
                               crdt::Id placementTimestamp)
    : SceneItem(SceneItem::Image),
      imageRef(image),
      bounds(placement),
      boundsTimestamp(placementTimestamp)
{ }

SceneImageItem::SceneImageItem(const SceneImageItem &other)
    : SceneItem(other),
      imageRef(other.imageRef),
      bounds(other.bounds),
      boundsTimestamp(other.boundsTimestamp),
      m_scene(other.m_scene),
      m_image(other.m_image),
      m_contentRegion(other.m_contentRegion)
{ }

SceneImageItem::~SceneImageItem() = default;

std::shared_ptr<SceneItem> SceneImageItem::clone() const
{
    // The copy shares the decoded picture instead of decoding it again.
    loadPicture();
    return std::shared_ptr<SceneImageItem>(new SceneImageItem(*this));
}

void SceneImageItem::paint(SceneRenderContext &context)
{
    if (!context.hasStrokeRenderer())
        return;
    QPainter *painter = context.painter();
    if (painter == nullptr)
        return;
    painter->save();
    // Takes back the hints and the transform set below on return, so that whatever uses this
    // painter next finds it as it was.
    const pestd::scope_guard restore([painter] { painter->restore(); });
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    // Combined with the transform already on the painter rather than replacing it, so the
    // rectangle can be drawn in its own coordinates.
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
    // A cosmetic pen keeps its width in device pixels however far the item's transform scales the
    // frame.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF &rect = bounds.rect;
    painter.drawRect(rect);

    const QImage &placeholder = missingImagePlaceholder();
    if (placeholder.isNull())
        return;
    const QTransform &t = bounds.transform;
    // These are the lengths of the transformed unit vectors, that is the scale along each axis
    // without the rotation. Dividing by them cancels the scale: with sx 2, a placeholder 100
    // pixels wide becomes 50 wide in the rectangle's units and 100 again on the page.
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    // A transform that flattens an axis would lead to a division by zero, so only the frame is
    // drawn.
    if (sx == 0 || sy == 0)
        return;
    QSizeF size(placeholder.width() / sx, placeholder.height() / sy);
    // The placeholder is only ever shrunk, keeping its proportions: a size of 100 by 100 in a
    // rectangle of 60 by 200 becomes 60 by 60.
    if (rect.width() < size.width() || rect.height() < size.height())
        size = size.scaled(rect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(rect.center());
    painter.drawImage(target, placeholder);
}

QRectF SceneImageItem::boundingRect() const
{
    return bounds.transform.mapRect(bounds.rect);
}

// The point is taken back into the rectangle's own space, so a rotated picture is hit on its real
// area and not on its whole bounding box.
bool SceneImageItem::contains(const QPointF &point) const
{
    // inverted() gives the identity for a transform that cannot be inverted.
    return bounds.rect.contains(bounds.transform.inverted().map(point));
}

const QRegion &SceneImageItem::contentRegion(const QImage &picture) const
{
    // Once the region is held, the argument is no longer looked at, so callers must pass this
    // item's own picture.
    if (!m_contentRegion) {
        LOG_DEBUG(lcSceneItem, "Computing image content bounds");
        // A coarse copy is enough to tell a transparent border from the picture.
        m_contentRegion = coarseAlphaRegion(picture);
    }
    return *m_contentRegion;
}

// Tells whether region covers the whole picture. For a decoded picture with an alpha channel only
// the visible pixels count; otherwise the full quad has to be covered.
bool SceneImageItem::isInRegion(const QRegion &region) const
{
    QElapsedTimer timer;
    timer.start();
    const auto decide = [&timer](bool accept) {
        LOG_INFO(lcSceneItem, "SceneImageItem::isInRegion: {} (duration={:f} ms)",
                 accept ? "accept" : "reject", static_cast<double>(timer.nsecsElapsed()) / 1e6);
        return accept;
    };

    const PlacedQuad quad = placedQuad(bounds);
    const QRect aligned = quadBoundingRect(quad).toAlignedRect();
    if (!region.intersects(aligned))
        return decide(false);

    // Never decodes: a picture not decoded yet counts as opaque.
    const QImage picture
        = m_image.loaded.load(std::memory_order_acquire) ? m_image.image : QImage();
    if (!picture.isNull() && picture.hasAlphaChannel()) {
        const QRegion &content = contentRegion(picture);
        // An empty content region would count as covered by anything, so a wholly transparent
        // picture is judged by its quad instead.
        if (!content.isEmpty()) {
            // Pixels are first stretched onto the rectangle and then placed on the page. For a
            // picture 200 pixels wide in a rectangle 100 wide at x 10, pixel 50 lands at 50 * 0.5
            // + 10 = 35 before the item's transform.
            const QRectF &rect = bounds.rect;
            const QTransform pixelsToPage
                = QTransform(rect.width() / picture.width(), 0, 0, rect.height() / picture.height(),
                             rect.x(), rect.y())
                * bounds.transform;
            return decide(pixelsToPage.map(content).subtracted(region).isEmpty());
        }
    }

    // The uncovered rest of the bounding box matters only where it meets the quad; the empty
    // corners around a rotated picture do not cause a rejection.
    const QRegion outside = QRegion(aligned).subtracted(region);
    for (const QRect &rect : outside) {
        if (rectIntersectsQuad(rect, quad))
            return decide(false);
    }
    return decide(true);
}

bool SceneImageItem::intersectsRegion(const QRegion &region) const
{
    // A coarse test on the rounded bounding box, unlike isInRegion, which looks at the quad
    // itself.
    return region.intersects(boundingRect().toRect());
}

void SceneImageItem::translate(const QPointF &offset)
{
    // Applied after the existing transform, so the offset is in page units and is neither scaled
    // nor turned by it.
    bounds.transform = bounds.transform * QTransform::fromTranslate(offset.x(), offset.y());
}

void SceneImageItem::transform(const QTransform &transform, crdt::Id stamp)
{
    bounds.transform = bounds.transform * transform;
    // A stamp with counter 0 moves the picture but leaves the time of its last placement as it
    // was.
    if (stamp.counter() != 0)
        boundsTimestamp = stamp;
}

bool SceneImageItem::isEqual(const SceneItem &other) const
{
    const SceneImageItem *image = asImageItem(&other);
    return image && imageRef.timestamp == image->imageRef.timestamp
        && imageRef.value == image->imageRef.value && boundsTimestamp == image->boundsTimestamp
        && bounds.rect == image->bounds.rect && bounds.transform == image->bounds.transform;
}
